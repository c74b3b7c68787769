#include "shell/support/CaptureBindings.h"

#include <memory>
#include <optional>
#include <string>

#include "engine/script/ClassBuilder.h"
#include "shell/core/ScriptAssets.h"
#include "shell/support/Egg.h"
#include "shell/support/FPS.h"
#include "shell/support/Screenshot.h"
#include "shell/support/Stamp.h"
#include "shell/utils/TextureUtil.h"

namespace Vestan::Support {

namespace {
using Core::ScriptAssets;
using Engine::Texture2D;
}  // namespace

void CaptureBindings::Install(Engine::ScriptDomain& domain) {
  // Engine.Texture2D itself is bound with the drawing members.
  Engine::ClassBuilder<Utils::TextureUtil>(domain, "Vestan.Utils.TextureUtil")
      .StaticMethod("ScaleTexture", [](const Texture2D* source, int w, int h) -> Texture2D* {
        if (!source) return nullptr;
        return ScriptAssets::Give(Utils::TextureUtil::ScaleTexture(*source, w, h), ScriptAssets::HeldBy::Engine);
      });

  Engine::ClassBuilder<Screenshot>(domain, "Vestan.Support.Screenshot")
      .Base<Engine::Behaviour>()
      .Fields()
      .Method("GetTexture",
              [](Screenshot& s) { return ScriptAssets::Give(s.GetTexture(), ScriptAssets::HeldBy::Engine); })
      .Method("GetSprite",
              [](Screenshot& s) { return ScriptAssets::Give(s.GetSprite(), ScriptAssets::HeldBy::Engine); });

  Engine::ClassBuilder<Core::Stamp>(domain, "Vestan.Core.Stamp").StaticMethod("Load", [] {
    return ScriptAssets::Give(Core::Stamp::Load(), ScriptAssets::HeldBy::Engine);
  });

  Engine::ClassBuilder<Egg>(domain, "Vestan.Support.Egg").Base<Engine::Behaviour>().Fields();

  Engine::ClassBuilder<FPS>(domain, "Vestan.Support.FPS")
      .Base<Engine::Behaviour>()
      .Fields()
      .Method("GetFPS", &FPS::GetFPS)
      .Method("SetDebugTextFormat",
              [](FPS& f, const std::optional<std::string>& format) { f.SetDebugTextFormat(format); });
}

}  // namespace Vestan::Support
