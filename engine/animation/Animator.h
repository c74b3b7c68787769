#pragma once

#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimatorStateInfo.h"
#include "engine/animation/StateMachineBehaviour.h"
#include "engine/assets/AnimatorController.h"
#include "engine/scene/Behaviour.h"

namespace Engine {

// Plays the states of an animator controller: each layer is in one state at a time, whose time
// advances on the frame clock (scaled) once per frame, after the frame's routines and timers.
// A state's first exit transition whose exit time has been reached moves the layer on. States
// are named by Animator::StringToHash of their names. State behaviours listed by the
// controller are told when their state is entered and left.
//
// Enabling the animator puts every layer into its default state from the start. Play switches
// at once (not at the next frame).
class Animator : public Behaviour {
 public:
  static constexpr std::string_view TypeName = "Animator";
  template <class V>
  static void Fields(V& v) {
    v("controller", &Animator::controller_);
    v("speed", &Animator::speed_);
  }

  // Play's default: keep the time when the state is already playing, else start from 0.
  static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

  // The engine's hash of a state or layer name (CRC-32 of its UTF-8 bytes).
  static int StringToHash(std::string_view name);

  const std::shared_ptr<AnimatorController>& GetController() const { return controller_; }
  void SetController(std::shared_ptr<AnimatorController> controller);
  float GetSpeed() const { return speed_; }
  void SetSpeed(float speed) { speed_ = speed; }

  int GetLayerCount() const;
  // Empty when the index is out of range.
  std::string GetLayerName(int layerIndex) const;
  // -1 when there is no such layer.
  int GetLayerIndex(std::string_view layerName) const;
  bool HasState(int layerIndex, int stateHash) const;

  // Switches the layer (layer -1: the first layer that has the state) to the state, at
  // normalizedTime of its length. An unknown state or layer is a warning; so is playing an
  // animator that is not active and enabled, which plays nothing.
  void Play(int stateHash, int layer = -1, float normalizedTime = kKeepTime);
  void Play(std::string_view stateName, int layer = -1, float normalizedTime = kKeepTime);

  // All hashes 0 when the layer has no state (no controller, an empty layer, a bad index).
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layerIndex) const;

  // The behaviours this animator made for the states of its controller.
  std::vector<StateMachineBehaviour*> GetBehaviours(int layerIndex, int stateHash) const;
  template <class T>
  std::vector<T*> GetBehaviours() const {
    std::vector<T*> out;
    EnsureBuilt();
    for (auto& layer : layers_)
      for (auto& state : layer.states)
        for (auto& b : state.behaviours)
          if (auto* t = dynamic_cast<T*>(b.get())) out.push_back(t);
    return out;
  }

  // One frame for every live animator; the world's tween phase runs it.
  static void UpdateAll(float deltaTime);

  void OnEnable() override;
  void OnDisable() override;

 private:
  struct StateRuntime {
    const AnimatorController::State* state = nullptr;
    int shortNameHash = 0;
    int fullPathHash = 0;
    std::vector<int> transitionTargets;  // state indices, parallel to the state's transitions
    std::vector<std::shared_ptr<StateMachineBehaviour>> behaviours;
  };
  struct LayerRuntime {
    const AnimatorController::Layer* layer = nullptr;
    std::vector<StateRuntime> states;
    int current = -1;
    float time = 0;         // seconds into the current state
    unsigned switches = 0;  // counts state changes, so a change made from a behaviour wins
  };

  void EnsureBuilt() const;
  void Build() const;
  void EnterDefaultStates();
  int FindState(int layerIndex, int stateHash) const;
  // False when the animator was destroyed by a behaviour.
  bool SwitchTo(int layerIndex, int stateIndex, float time);
  bool TellBehaviours(int layerIndex, int stateIndex, bool enter);
  AnimatorStateInfo InfoOf(int layerIndex) const;
  void Advance(float deltaTime);

  std::shared_ptr<AnimatorController> controller_;
  float speed_ = 1;
  // Built from the controller on first use and again when the controller changes.
  mutable std::shared_ptr<AnimatorController> builtFor_;
  mutable std::vector<LayerRuntime> layers_;
};

}  // namespace Engine
