#include "shell/script/ScriptBindings.h"

#include <memory>
#include <optional>

#include "engine/script/ClassBuilder.h"
#include "shell/script/Game.h"
#include "shell/script/ScriptTimer.h"

namespace Vestan {

namespace {
// Weak: a handle the script keeps must not keep its own domain open.
using DomainHandle = std::weak_ptr<Engine::ScriptDomain>;
}  // namespace

void ScriptBindings::Install(Engine::ScriptDomain& domain) {
  Engine::ClassBuilder<DomainHandle>(domain, "Engine.ScriptDomain")
      .Method("GetTypeNames",
              [](const DomainHandle& d) {
                auto domain = d.lock();
                return domain ? domain->TypeNames() : std::vector<std::string>{};
              })
      .Property("IsOpen", [](const DomainHandle& d) {
        auto domain = d.lock();
        return domain && domain->IsOpen();
      });
  Engine::ClassBuilder<Game>(domain, "Vestan.Game")
      .Base<Engine::Behaviour>()
      .Fields()
      .Method("DispatchMessage", &Game::DispatchMessage)
      .Method("DispatchGlobalException", &Game::DispatchGlobalException)
      .StaticField("version", &Game::version)
      .StaticField("project", &Game::project)
      .StaticProperty("sharedGame", [] { return Game::sharedGame.Get(); })
      // The domain the script runs in, as an opaque handle: present while it is open.
      .StaticProperty(
          "appdomain",
          [] { return Game::appdomain ? std::optional<DomainHandle>(DomainHandle(Game::appdomain)) : std::nullopt; })
      .StaticMethod("Quit", &Game::Quit);

  Engine::ClassBuilder<Engine::TimerHandle>(domain, "Vestan.TimerHandle")
      .Method("Cancel", &Engine::TimerHandle::Cancel)
      .Property("active", &Engine::TimerHandle::IsActive);
  using Engine::LuaFunction;
  Engine::ClassBuilder<ScriptTimer>(domain, "Vestan.Timer")
      .StaticMethod("After",
                    [](double seconds, const LuaFunction& fn) { return ScriptTimer::After(seconds, fn, nullptr); })
      .StaticMethod("After", &ScriptTimer::After)
      .StaticMethod("Every",
                    [](double period, const LuaFunction& fn) { return ScriptTimer::Every(period, fn, nullptr); })
      .StaticMethod("Every", &ScriptTimer::Every);
}

}  // namespace Vestan
