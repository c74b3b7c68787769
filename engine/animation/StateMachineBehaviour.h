#pragma once

#include <string>
#include <string_view>

namespace Engine {

class Animator;
struct AnimatorStateInfo;

// Code attached to a state of an animator controller. An animator makes one instance per
// state that lists the behaviour's type name, and tells it when its state is entered and left.
class StateMachineBehaviour {
 public:
  virtual ~StateMachineBehaviour() = default;

  virtual void OnStateEnter(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layerIndex*/) {}
  virtual void OnStateExit(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layerIndex*/) {}

  // The text after the type name in the controller ("ExitMachine:2" gives "2"). A behaviour
  // that takes settings overrides this; a bad argument throws Engine::Error.
  virtual void Configure(std::string_view argument);

  const std::string& GetTypeName() const { return typeName_; }

 private:
  friend class StateMachineBehaviourRegistry;
  std::string typeName_;
};

}  // namespace Engine
