#include "shell/script/Game.h"

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/scene/SceneObject.h"
#include "engine/script/ScriptError.h"
#include "engine/script/ScriptJson.h"
#include "engine/script/ScriptLog.h"
#include "engine/script/ScriptType.h"

namespace Vestan {

using Engine::Log;

namespace {
const bool kResetRegistered = Engine::ResetRegistry::Add("Game", [] { Game::ResetClassState(); });
}

template <class... A>
void Game::Invoke(const Engine::ScriptMethod& method, const std::string* tag, const A&... args) {
  if (!appdomain || !method) return;
  try {
    method.Invoke(args...);
  } catch (...) {
    ReportFailure(tag);
  }
}

// Out of the call's path, so that a call that succeeds pays nothing for what a failure needs.
void Game::ReportFailure(const std::string* tag) {
  try {
    throw;
  } catch (const Engine::ScriptError& e) {
    Engine::ScriptLog::Error(e.WithTraceback());
    if (tag) DispatchGlobalException(e.what(), *tag);
  } catch (const std::exception& e) {
    Engine::ScriptLog::Error(e.what());
    if (tag) DispatchGlobalException(e.what(), *tag);
  }
}

void Game::ResetClassState() {
  (void)kResetRegistered;
  version = "1.0.1";
  project = "TavroProject";
  sharedGame = nullptr;
  appdomain.reset();
  reloadState.reset();
}

void Game::Awake() {
  Engine::ScriptMethod awake;
  if (appdomain) {
    std::string entryName = project + ".Game";
    Engine::ScriptType entry = appdomain->GetType(entryName);
    if (!entry) {
      // Nothing can reach the script; say so once instead of failing on every call.
      Engine::ScriptLog::Error(Log::Format("[Game] The script has no class '{0}'", entryName));
    } else {
      struct Lookup {
        Engine::ScriptMethod* handle;
        const char* name;
        int parameters;
      } lookups[] = {
          {&awake, "Awake", 0},
          {&_methodUpdate, "Update", 0},
          {&_methodOnDestroy, "OnDestroy", 0},
          {&_methodOnApplicationPause, "OnApplicationPause", 1},
          {&_methodStartView, "StartView", 3},
          {&_methodCloseView, "CloseView", 2},
          {&_methodOnMessage, "OnMessage", 1},
          {&_methodOnGlobalException, "OnGlobalException", 2},
      };
      for (auto& l : lookups) {
        *l.handle = entry.GetMethod(l.name, l.parameters);
        if (!*l.handle)
          Engine::ScriptLog::Error(
              Log::Format("[Game] '{0}' has no operation {1} with {2} parameters", entryName, l.name, l.parameters));
      }
      _methodOnReload = entry.GetMethod("OnReload", 1);
    }
  }
  sharedGame = this;
  Invoke(awake, nullptr);
  if (!reloadState) return;
  std::string state = std::move(*reloadState);
  reloadState.reset();
  if (!appdomain || !_methodOnReload) return;
  try {
    Invoke(_methodOnReload, nullptr, nlohmann::json::parse(state));
  } catch (const nlohmann::json::exception& e) {
    Log::ErrorFormat("[Game] The state kept across the reload is no JSON: {0}", e.what());
  }
}

std::optional<std::string> Game::KeepStateForReload() {
  if (!appdomain || !_methodOnReload) return std::nullopt;
  try {
    Engine::InvocationContext call = _methodOnReload.Begin();
    call.Push(nullptr);
    call.Invoke(1);
    auto state = call.Result<nlohmann::json>(0);
    if (state.is_null()) return std::nullopt;
    return state.dump();
  } catch (...) {
    ReportFailure(nullptr);
    return std::nullopt;
  }
}

void Game::Update() {
  float now = static_cast<float>(Engine::Time::time());
  if (now - _lastUpdate < interval) return;
  _lastUpdate = now;
  Engine::ScriptLog::Flush();
  Invoke(_methodUpdate, nullptr);
}

void Game::OnDestroy() { Invoke(_methodOnDestroy, nullptr); }

void Game::OnApplicationPause(bool paused) { Invoke(_methodOnApplicationPause, nullptr, paused); }

void Game::StartView(int viewId, const std::string& viewName, Engine::SceneObject* viewObject) {
  // The view name doubles as the tag, so a failing view is reported to the script's error handler
  // under its name; a view without a name only gets the log entry.
  Invoke(_methodStartView, viewName.empty() ? nullptr : &viewName, viewId, viewName, viewObject);
}

void Game::CloseView(int viewId, const std::string& viewName) {
  Invoke(_methodCloseView, viewName.empty() ? nullptr : &viewName, viewId, viewName);
}

void Game::DispatchMessage(const std::string& json) { Invoke(_methodOnMessage, nullptr, json); }

void Game::DispatchGlobalException(const std::string& eType, const std::string& eData) {
  // The tag must stay null here: with one, an error inside OnGlobalException would dispatch itself
  // again and could recurse without end.
  Invoke(_methodOnGlobalException, nullptr, eType, eData);
}

void Game::Quit() { Engine::Application::Quit(); }

}  // namespace Vestan
