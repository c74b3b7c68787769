/*
 * Exposes native picture code to the script: each builder ties a C++ class to its script name, and
 * results that are pictures go through ScriptAssets::Made before the script gets them. Scaled and
 * captured pictures are also charged to the domain's memory account, while the stamp passes
 * through Made without a charge here. The lambdas capture the account by shared pointer, so it
 * outlives Install.
 */
#include "shell/support/CaptureBindings.h"

#include <memory>
#include <optional>
#include <string>

#include "engine/core/MemoryAccount.h"
#include "engine/script/ClassBuilder.h"
#include "engine/script/ScriptDomain.h"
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
  // The pixels made for the script count against its memory cap while they live.
  std::shared_ptr<Engine::MemoryAccount> memory = domain.Budget().Memory();

  // Engine.Texture2D itself is bound with the drawing members.
  Engine::ClassBuilder<Utils::TextureUtil>(domain, "Vestan.Utils.TextureUtil")
      .StaticMethod("ScaleTexture", [memory](const Texture2D* source, int w, int h) -> std::shared_ptr<Texture2D> {
        // ScaleTexture takes a reference, so a null source ends here with a null result.
        if (!source) return nullptr;
        // The script chooses w and h, so the account goes into the scaling call itself instead of
        // being charged on the result.
        return ScriptAssets::Made(Utils::TextureUtil::ScaleTexture(*source, w, h, memory));
      });

  // A capture is at most the screen's size; it is charged once taken.
  Engine::ClassBuilder<Screenshot>(domain, "Vestan.Support.Screenshot")
      .Base<Engine::Behaviour>()
      .Fields()
      .Method("GetTexture",
              [memory](Screenshot& s) {
                std::shared_ptr<Texture2D> texture = s.GetTexture();
                // Charged before the move below empties the pointer; a null capture is passed on
                // uncharged.
                if (texture) texture->ChargeTo(memory);
                return ScriptAssets::Made(std::move(texture));
              })
      .Method("GetSprite", [memory](Screenshot& s) {
        std::shared_ptr<Engine::Sprite> sprite = s.GetSprite();
        // The pixels belong to the sprite's texture, so that is what gets charged.
        if (sprite && sprite->texture()) sprite->texture()->ChargeTo(memory);
        return ScriptAssets::Made(std::move(sprite));
      });

  Engine::ClassBuilder<Core::Stamp>(domain, "Vestan.Core.Stamp").StaticMethod("Load", [] {
    return ScriptAssets::Made(Core::Stamp::Load());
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
