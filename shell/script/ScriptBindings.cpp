#include "shell/script/ScriptBindings.h"

#include "engine/script/ClassBuilder.h"
#include "shell/script/Game.h"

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
}

}  // namespace Vestan
