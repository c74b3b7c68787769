#include "shell/script/ScriptBindings.h"

#include "engine/script/ClassBuilder.h"
#include "shell/script/Game.h"
#include "shell/script/ScriptTimer.h"

namespace Vestan {

void ScriptBindings::Install(Engine::ScriptDomain& domain) {
  Engine::ClassBuilder<Game>(domain, "Vestan.Game")
      .Base<Engine::Behaviour>()
      .Fields()
      .Method("DispatchMessage", &Game::DispatchMessage)
      .Method("DispatchGlobalException", &Game::DispatchGlobalException)
      .StaticField("version", &Game::version)
      .StaticField("project", &Game::project)
      .StaticProperty("sharedGame", [] { return Game::sharedGame.Get(); })
      .StaticMethod("Quit", &Game::Quit);

  Engine::ClassBuilder<Engine::TimerHandle>(domain, "Vestan.TimerHandle")
      .Method("Cancel", &Engine::TimerHandle::Cancel)
      .Property("active", &Engine::TimerHandle::IsActive);
  using Engine::LuaFunction;
  Engine::ClassBuilder<ScriptTimer>(domain, "Vestan.Timer")
      .StaticMethod("After", [](double seconds, const LuaFunction& fn) { return ScriptTimer::After(seconds, fn, nullptr); })
      .StaticMethod("After", &ScriptTimer::After)
      .StaticMethod("Every", [](double period, const LuaFunction& fn) { return ScriptTimer::Every(period, fn, nullptr); })
      .StaticMethod("Every", &ScriptTimer::Every);
}

}  // namespace Vestan
