#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"
#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptMethod.h"

namespace Engine {
class SceneObject;
}

namespace Vestan {

// The bridge between the engine's lifecycle and the script's entry class `project` + ".Game":
// creation, throttled frames, destruction, pause, view announcements, native messages and the
// script's global error handler. One per process, on the persistent object "Game".
class Game : public Engine::Behaviour {
 public:
  static constexpr std::string_view TypeName = "Game";
  template <class V>
  static void Fields(V& v) {
    v("interval", &Game::interval);
  }

  static inline std::string version = "1.0.1";
  static inline std::string project = "TavroProject";
  // Set at creation and never cleared; reads as none once the bridge is destroyed.
  static inline Engine::Ref<Game> sharedGame;
  // Set by boot before the bridge is made; while none, every call into the script is skipped.
  static inline std::shared_ptr<Engine::ScriptDomain> appdomain;
  // What the script kept across a reload of its code (JSON): the next bridge hands it to the
  // script's optional OnReload(state) right after Awake, once.
  static inline std::optional<std::string> reloadState;

  float interval = 0.033f;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

  // A view of kind Bind announces itself: its component's instance id, its name, its object.
  void StartView(int viewId, const std::string& viewName, Engine::SceneObject* viewObject);
  void CloseView(int viewId, const std::string& viewName);
  void DispatchMessage(const std::string& json);
  void DispatchGlobalException(const std::string& eType, const std::string& eData);
  static void Quit();
  // Before the script is replaced: its OnReload(nil) result as JSON, or none when it has no
  // OnReload, returns nil or fails (logged).
  std::optional<std::string> KeepStateForReload();

  // Puts the class-wide state back (tests, a new process).
  static void ResetClassState();

 private:
  float _lastUpdate = 0;
  // The one place where script errors are caught: logged, and with a tag also dispatched to
  // the script's "OnGlobalException".
  template <class... A>
  [[gnu::always_inline]] inline void Invoke(const Engine::ScriptMethod& method, const std::string* tag,
                                            const A&... args);
  // Logs the exception being handled and, for a tagged call, tells the script; rethrows what is
  // not an exception.
  [[gnu::noinline]] void ReportFailure(const std::string* tag);

  Engine::ScriptMethod _methodUpdate, _methodOnDestroy, _methodOnApplicationPause, _methodStartView, _methodCloseView,
      _methodOnMessage, _methodOnGlobalException;
  // Not one of the eight: a script without it starts afresh on a reload.
  Engine::ScriptMethod _methodOnReload;
};

}  // namespace Vestan
