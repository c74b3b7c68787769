/*
 * Runs the life of one view. Start plays "Open", updates the controllers, announces a view of type
 * Bind and attaches the camera named in viewCamera; OnDestroy announces the close. In between,
 * Trigger hands events to the subscribers, and objects and controllers are looked up by name. Exit
 * plays "Close" and falls back on Dispose when that state cannot play.
 */
#include "shell/views/View.h"

#include "engine/animation/Animator.h"
#include "engine/render/Camera.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "shell/script/Chief.h"
#include "shell/script/Game.h"

namespace Vestan {

View::View() {
  handleTrigger.Add([](Engine::SceneObject*, const std::string&, const std::string&) {});
}

void View::Trigger(Engine::SceneObject* sender, const std::string& type, const std::string& data) {
  for (const auto& callback : handleTrigger.Callbacks()) Chief::Invoke(callback, sender, type, data);
}

void View::Start() {
  PlayAnimatorState("Open", 0);
  // A copy: a controller's objects may run code that changes the list.
  auto list = controllers;
  for (auto& controller : list) {
    if (!controller) continue;
    controller->gameObject = GetSceneObject();
    controller->OnStateChanged();
  }
  if (type == ViewType::Bind)
    if (Game* game = Game::sharedGame.Get()) AnnounceStart(*game);
  // A camera chosen before Start wins over the named one, because SetViewCamera raises the flag
  // even for a null camera or a view without a canvas.
  if (!viewCamera.empty() && !_isCameraSetted)
    if (Engine::Camera* camera = Engine::Camera::Find(viewCamera)) SetViewCamera(camera, 100);
}

void View::OnDestroy() {
  // Raised before the announcement, so code that runs during CloseView already finds IsDestroyed
  // true.
  _isDestroyed = true;
  if (type == ViewType::Bind)
    if (Game* game = Game::sharedGame.Get()) AnnounceClose(*game);
}

void View::AnnounceStart(Game& game) { game.StartView(GetInstanceID(), viewName, GetSceneObject()); }

void View::AnnounceClose(Game& game) { game.CloseView(GetInstanceID(), viewName); }

void View::SetViewCamera(Engine::Camera* camera, int distance) {
  _isCameraSetted = true;
  auto* canvas = GetComponent<Engine::Canvas>();
  if (!canvas) return;
  if (camera) {
    canvas->SetWorldCamera(camera);
    canvas->SetRenderMode(Engine::Canvas::RenderMode::ScreenSpaceCamera);
    canvas->SetPlaneDistance(static_cast<float>(distance));
    viewCamera = camera->GetSceneObject() ? camera->GetSceneObject()->GetName() : std::string();
  } else {
    canvas->SetWorldCamera(nullptr);
    canvas->SetRenderMode(Engine::Canvas::RenderMode::ScreenSpaceOverlay);
    viewCamera.clear();
  }
}

Engine::SceneObject* View::GetViewObject(std::string_view name) {
  if (name.empty()) return nullptr;
  // A plain name such as "Title" is tried in viewObjects first, while a path such as "Top/Title"
  // goes straight to the search below the transform. A listed object that is gone by now falls
  // through to that search as well.
  if (name.find('/') == std::string_view::npos && !viewObjects.empty()) {
    if (!_viewMap) {
      _viewMap.emplace();
      // Dead references are left out, and of two objects with the same name the later entry wins.
      // Objects renamed or listed after this point are not found through the index.
      for (auto& entry : viewObjects)
        if (Engine::SceneObject* object = entry.Get()) (*_viewMap)[object->GetName()] = entry;
    }
    if (auto it = _viewMap->find(std::string(name)); it != _viewMap->end())
      if (Engine::SceneObject* object = it->second.Get()) return object;
  }
  Engine::Transform* found = GetTransform() ? GetTransform()->Find(name) : nullptr;
  return found ? found->GetSceneObject() : nullptr;
}

std::shared_ptr<Support::Controller> View::GetController(std::string_view name) const {
  for (const auto& controller : controllers)
    if (controller && controller->name == name) return controller;
  return nullptr;
}

bool View::PlayAnimatorState(std::string_view name, int layerIndex) {
  auto* animator = GetComponent<Engine::Animator>();
  // An animator that is off plays nothing: without this a closing view would never go.
  if (!animator || !animator->IsActiveAndEnabled()) return false;
  int hash = Engine::Animator::StringToHash(name);
  // A missing state has to give false, since Exit then disposes of the view itself.
  if (!animator->HasState(layerIndex, hash)) return false;
  // The explicit time 0 restarts the state even when it is already the current one.
  animator->Play(hash, layerIndex, 0);
  return true;
}

void View::Exit() {
  if (!PlayAnimatorState("Close", 0)) Dispose();
}

void View::Dispose() {
  if (Engine::SceneObject* object = GetSceneObject()) Engine::Destroy(object);
}

}  // namespace Vestan
