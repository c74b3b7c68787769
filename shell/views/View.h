#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/SceneObject.h"
#include "shell/views/Controller.h"
#include "shell/views/ViewType.h"

namespace Engine {
class Camera;
}

namespace Vestan {

class Game;

// The root of one screen or panel: the unit the script works with. Triggers below it report
// their pointer events to handleTrigger; views of kind Bind announce their start and
// destruction to the script. It plays its "Open" and "Close" animation states, binds its
// canvas to a named camera, and removes itself when closed (see State::ExitMachine).
class View : public Engine::Behaviour {
 public:
  static constexpr std::string_view TypeName = "View";
  template <class V>
  static void Fields(V& v) {
    v("type", &View::type);
    v("viewCamera", &View::viewCamera);
    v("viewName", &View::viewName);
    v("viewObjects", &View::viewObjects);
    v("controllers", &View::controllers);
    v("preview", &View::preview);
  }

  View();

  // (sender, event type, data). Never without a subscriber: a do-nothing handler is there from
  // creation.
  Engine::Event<Engine::SceneObject*, std::string, std::string> handleTrigger;
  ViewType type = ViewType::Normal;
  // Name of the camera the canvas renders with; empty for none.
  std::string viewCamera;
  // Passed to the script and used as the tag of its errors.
  std::string viewName;
  std::vector<Engine::Ref<Engine::SceneObject>> viewObjects;
  std::vector<std::shared_ptr<Support::Controller>> controllers;
  // For the script; the framework does not read it.
  bool preview = false;

  // Raises handleTrigger; an error in a handler is logged and goes no further.
  void Trigger(Engine::SceneObject* sender, const std::string& type, const std::string& data);
  // Renders the canvas with the camera at distance; none makes it an overlay.
  void SetViewCamera(Engine::Camera* camera, int distance);
  // From viewObjects by name, else by a path below the view's object; none when not found.
  Engine::SceneObject* GetViewObject(std::string_view name);
  template <class T>
  T* GetViewComponent(std::string_view name) {
    Engine::SceneObject* object = GetViewObject(name);
    return object ? object->GetComponent<T>() : nullptr;
  }
  // The first controller of that name; none when there is none.
  std::shared_ptr<Support::Controller> GetController(std::string_view name) const;
  // Plays the state on the layer of the view's animator from its start; false when there is
  // no live animator or no such state.
  bool PlayAnimatorState(std::string_view name, int layerIndex);
  // Plays "Close" (an ExitMachine on it removes the view), or disposes at once without it.
  void Exit();
  void Dispose();
  bool IsDestroyed() const { return _isDestroyed; }
  // Whether SetViewCamera has run, and whether the name index of viewObjects is built.
  bool IsCameraSet() const { return _isCameraSetted; }
  bool HasViewIndex() const { return _viewMap.has_value(); }
  // Tells the bridge this view opened or closed: the script's StartView(View) and CloseView(View),
  // over the bridge's id and name form (the script folder knows no views).
  void AnnounceStart(Game& game);
  void AnnounceClose(Game& game);

  void Start() override;
  void OnDestroy() override;

 private:
  // Name index of viewObjects, built on the first lookup and not rebuilt.
  std::optional<std::unordered_map<std::string, Engine::Ref<Engine::SceneObject>>> _viewMap;
  bool _isDestroyed = false;
  bool _isCameraSetted = false;
};

}  // namespace Vestan
