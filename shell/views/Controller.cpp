#include "shell/views/Controller.h"

#include "engine/animation/Animator.h"

namespace Vestan::Support {

void Controller::SetState(const std::optional<std::string>& state) {
  if (state != _state) {
    _state = state;
    OnStateChanged();
  } else if (forcedPlay) {
    Play();
  }
}

void Controller::OnStateChanged() {
  Play();
  // A copy: showing or hiding an object may run code that changes the list.
  std::vector<Engine::Ref<ControlledObject>> list = objects;
  for (auto& entry : list)
    if (ControlledObject* o = entry.Get()) o->OnStateChanged(_state);
}

void Controller::Play() {
  Engine::SceneObject* object = gameObject.Get();
  if (!object) return;
  auto* animator = object->GetComponent<Engine::Animator>();
  // The base layer belongs to the view's own states: a controller needs a layer of its own.
  if (!animator || !animator->IsActiveAndEnabled() || animator->GetLayerCount() < 2) return;
  int layer = animator->GetLayerIndex(name);
  if (layer < 0 || !_state) return;
  int hash = Engine::Animator::StringToHash(*_state);
  if (animator->HasState(layer, hash)) animator->Play(hash, layer, 0);
}

void Controller::ShowAll() {
  std::vector<Engine::Ref<ControlledObject>> list = objects;
  for (auto& entry : list)
    if (ControlledObject* o = entry.Get())
      if (Engine::SceneObject* object = o->GetSceneObject()) object->SetActive(true);
}

}  // namespace Vestan::Support
