/*
 * Describes the capture classes to the script domain, each under its full script name. Components
 * expose their base, their fields and some methods, while the texture helpers are static
 * functions. Pictures handed to the script first go to the engine's resource tracking and then
 * become script handles, because the shared pointer held here ends with the call.
 */
#include "shell/support/CaptureBindings.h"

#include <memory>
#include <optional>
#include <string>

#include "engine/assets/Resources.h"
#include "engine/script/ClassBuilder.h"
#include "shell/core/ScriptAssets.h"
#include "shell/support/Egg.h"
#include "shell/support/FPS.h"
#include "shell/support/Screenshot.h"
#include "shell/support/Stamp.h"
#include "shell/utils/TextureUtil.h"

namespace Vestan::Support {

namespace {
using Engine::Texture2D;

// Held by the engine until the next unused-asset sweep, as loaded textures are, so the
// script's weak handle stays valid meanwhile.
Texture2D* GiveTexture(const std::shared_ptr<Texture2D>& texture) {
  // Tracking comes before the handle is made, so the object already has an owner. A null texture
  // is not tracked but still goes through Give.
  if (texture) Engine::Resources::Track(texture);
  return Core::ScriptAssets::Give(texture);
}
}  // namespace

void CaptureBindings::Install(Engine::ScriptDomain& domain) {
  // Engine.Texture2D itself is bound with the drawing members.
  Engine::ClassBuilder<Utils::TextureUtil>(domain, "Vestan.Utils.TextureUtil")
      .StaticMethod("ScaleTexture", [](const Texture2D* source, int w, int h) -> Texture2D* {
        // A null source gives the script null without any scaling.
        return source ? GiveTexture(Utils::TextureUtil::ScaleTexture(*source, w, h)) : nullptr;
      });

  Engine::ClassBuilder<Screenshot>(domain, "Vestan.Support.Screenshot")
      .Base<Engine::Behaviour>()
      .Fields()
      .Method("GetTexture", [](Screenshot& s) { return GiveTexture(s.GetTexture()); })
      .Method("GetSprite", [](Screenshot& s) {
        std::shared_ptr<Engine::Sprite> sprite = s.GetSprite();
        // The same two steps as GiveTexture, written out because that helper takes textures only.
        if (sprite) Engine::Resources::Track(sprite);
        return Core::ScriptAssets::Give(sprite);
      });

  Engine::ClassBuilder<Core::Stamp>(domain, "Vestan.Core.Stamp").StaticMethod("Load", [] {
    return GiveTexture(Core::Stamp::Load());
  });

  // The script gets the fields and the inherited behaviour members here, no methods of its own.
  Engine::ClassBuilder<Egg>(domain, "Vestan.Support.Egg").Base<Engine::Behaviour>().Fields();

  Engine::ClassBuilder<FPS>(domain, "Vestan.Support.FPS")
      .Base<Engine::Behaviour>()
      .Fields()
      .Method("GetFPS", &FPS::GetFPS)
      .Method("SetDebugTextFormat",
              [](FPS& f, const std::optional<std::string>& format) { f.SetDebugTextFormat(format); });
}

}  // namespace Vestan::Support
