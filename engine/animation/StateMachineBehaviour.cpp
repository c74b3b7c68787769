#include "engine/animation/StateMachineBehaviour.h"

#include "engine/animation/AnimatorStateInfo.h"
#include "engine/animation/Animator.h"
#include "engine/core/Error.h"

namespace Engine {

void StateMachineBehaviour::Configure(std::string_view argument) {
  if (!argument.empty())
    throw Error("state behaviour '" + typeName_ + "' takes no argument, but was given '" + std::string(argument) + "'");
}

bool AnimatorStateInfo::IsName(std::string_view name) const {
  int hash = Animator::StringToHash(name);
  return hash == shortNameHash || hash == fullPathHash;
}

}  // namespace Engine
