/*
 * Enters the view components in the component registry and the exit behaviour in the registry for
 * animator states. Components are registered by their type alone, while the behaviour is also
 * given its name as a string.
 */
#include "shell/views/ViewTypes.h"

#include "engine/animation/StateMachineBehaviourRegistry.h"
#include "engine/scene/ComponentRegistry.h"
#include "shell/views/ControlledObject.h"
#include "shell/views/ExitMachine.h"
#include "shell/views/Trigger.h"
#include "shell/views/VideoTrigger.h"
#include "shell/views/View.h"

namespace Vestan {

void RegisterViewTypes() {
  Engine::ComponentRegistry::Register<View>();
  Engine::ComponentRegistry::Register<Trigger>();
  Engine::ComponentRegistry::Register<Support::VideoTrigger>();
  Engine::ComponentRegistry::Register<Support::ControlledObject>();
  Engine::StateMachineBehaviourRegistry::Register<State::ExitMachine>(std::string(State::ExitMachine::TypeName));
}

}  // namespace Vestan
