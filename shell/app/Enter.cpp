/*
 * Boots the scripted part of the game: reads one script image from the content, loads it into a
 * new domain, and then creates the persistent "Game" object and enables the scene's first view.
 * The work runs as a routine begun in Start, and its order matters: the callback shapes are
 * registered first, the bindings follow, and the domain is published in Game::appdomain before the
 * components that use it are added. An image that is missing or does not load ends the routine
 * with a logged script error, before any of those steps.
 */
#include "shell/app/Enter.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/script/MistakeLog.h"
#include "engine/script/ScriptLog.h"
#include "shell/app/Register.h"
#include "shell/app/ShellBindings.h"
#include "shell/core/Loader.h"
#include "shell/script/Game.h"
#include "shell/utils/ScriptJsonSupport.h"

namespace App {

using Engine::Log;
using Vestan::Game;
using Vestan::Core::Loader;

void Enter::Awake() { Loader::Init(); }

void Enter::Start() {
  // The "Game" object survives scene changes, so a later entry finds the bridge in place; loading
  // again would make a second domain and a second "Game".
  if (Game::sharedGame) {
    EnableView();
    return;
  }
  StartRoutine(_loadHotFixAssembly());
}

Engine::Routine Enter::_loadHotFixAssembly() {
  _appdomain = std::make_shared<Engine::ScriptDomain>();
  // The project's Lua source file, else the image under its older name (content packed before).
  const std::string source = "script/" + Game::project + ".lua";
  const std::string image = "script/" + Game::project + ".dll";
  // The two forms are asked for differently: for a project "demo" the source is "script/demo" with
  // ".lua", the older image "script/demo.dll" with ".bytes".
  const bool hasSource = Loader::HasBinary("script/" + Game::project, ".lua");
  const std::string name = hasSource ? source : image;
  auto bytes = hasSource ? Loader::LoadBinary("script/" + Game::project, ".lua") : Loader::LoadBinary(image, ".bytes");
  // The rest runs at the end of the frame, by which time a view left enabled in the scene may
  // already have started.
  co_await Engine::EndOfFrame{};

  // Through the script's log: a script that does not load is the script's failure (vestan run --strict).
  if (!bytes) {
    Engine::ScriptLog::Error(
        Log::Format("[Enter] The script image {0} (or {1}.bytes) is missing from the content", source, image));
    co_return;
  }
  try {
    _appdomain->LoadImage(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), name);
  } catch (const std::exception& e) {
    Engine::ScriptLog::Error(Log::Format("[Enter] The script image {0} cannot be loaded: {1}", name, e.what()));
    co_return;
  }
  _initializeInterpreter();
  _onHotFixLoaded();
}

void Enter::_initializeInterpreter() {
  Vestan::Utils::ScriptJsonSupport::Register(_appdomain);
  Register::Base(*_appdomain);
  Register::Comparison(*_appdomain);
  Register::Events(*_appdomain);
  Register::Tweens(*_appdomain);
  Register::WebSockets(*_appdomain);
}

void Enter::_onHotFixLoaded() {
  ShellBindings::Install(*_appdomain);
  // Set before Game is added, so code that runs during AddComponent already finds the domain.
  Game::appdomain = _appdomain;
  Engine::SceneObject* game = Engine::SceneObject::Create("Game");
  game->AddComponent<Loader>();
  game->AddComponent<Game>();
  Engine::World::Current().DontDestroyOnLoad(*game);
  // Has to come before EnableView, or the view that Enter itself enables would be reported.
  WarnIfViewStartedEarly();
  EnableView();
}

void Enter::WarnIfViewStartedEarly() {
  Vestan::View* v = view.Get();
  // Only an announced view misses anything by starting before the bridge.
  if (!v || !v->IsEnabled() || v->type != Vestan::ViewType::Bind) return;
  Engine::MistakeLog::Warn("view", v->viewName,
                           Log::Format("[Enter] view '{0}' on '{1}' is enabled in the scene: leave it disabled, Enter "
                                       "enables it after the script loaded, or StartView is never called",
                                       v->viewName, v->GetSceneObject()->GetName()));
}

void Enter::EnableView() {
  if (auto* v = view.Get()) v->SetEnabled(true);
}

}  // namespace App
