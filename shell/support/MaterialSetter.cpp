/*
 * Drives one float parameter of a private material copy made in Awake. SetValue and TweenValue
 * push at once, while Update compares _value with _last to catch writes made straight to the
 * field.
 */
#include "shell/support/MaterialSetter.h"

#include "engine/scene/SceneObject.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"

namespace Vestan::Support {

void MaterialSetter::Awake() {
  // Without a material _copy stays null, and UpdateValue then does nothing.
  if (!material) return;
  _copy = material->Copy();
  _copy->hideFlags = Engine::HideFlags::DontSave | Engine::HideFlags::DontUnloadUnusedAsset;
  _copy->SetName(GetSceneObject()->GetName());
  _last = _value;
  UpdateValue();
  if (auto* graphic = GetComponent<Engine::Graphic>()) graphic->SetMaterial(_copy);
}

void MaterialSetter::Update() {
  if (_value == _last) return;
  _last = _value;
  UpdateValue();
}

void MaterialSetter::SetValue(float value) {
  _value = value;
  UpdateValue();
}

void MaterialSetter::TweenValue(float start, float end, float duration, Engine::TweenCallback onComplate) {
  // Set before the tween is made, because the tween reads its starting point through GetValue.
  _value = start;
  UpdateValue();
  auto tween =
      Engine::Tween::To([this] { return GetValue(); }, [this](float v) { SetValue(v); }, end, duration).SetTarget(this);
  if (onComplate) tween.OnComplete(std::move(onComplate));
}

void MaterialSetter::UpdateValue() {
  if (_copy && !key.empty()) _copy->SetFloat(key, _value * ratio);
}

}  // namespace Vestan::Support
