/*
 * Counts pointer clicks that follow each other closely and, once enough have come, adds a textured
 * UI object under the topmost ancestor.
 */
#include "shell/support/Egg.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/UIRect.h"
#include "shell/support/Stamp.h"

namespace Vestan::Support {

void Egg::OnPointerClick(Engine::PointerEventData&) {
  float t = static_cast<float>(Engine::Time::time());
  // The gap runs from the previous click, so after a pause the default of 6 takes seven quick
  // clicks.
  if (t - lastTime > requestInterval) {
    clickCount = 0;
    lastTime = t;
    return;
  }
  lastTime = t;
  if (++clickCount < requestClick) return;
  Engine::Log::Info("bingo!");
  clickCount = 0;
  ShowStamp();
}

void Egg::ShowStamp() {
  Engine::SceneObject* egg = Engine::UIRect::CreateObject("egg", GetTransform()->GetRoot());
  auto* image = egg->AddComponent<Engine::RawImage>();
  image->SetTexture(Core::Stamp::Load());
  static_cast<Engine::UIRect*>(egg->GetTransform())->SetSizeDelta({Core::Stamp::kSize, Core::Stamp::kSize});
}

}  // namespace Vestan::Support
