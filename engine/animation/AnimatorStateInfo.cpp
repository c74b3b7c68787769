/*
 * Matches a name by its hash, so "Open" and "Base Layer.Open" fit the same state.
 */
#include "engine/animation/AnimatorStateInfo.h"

#include "engine/animation/Animator.h"

namespace Engine {

bool AnimatorStateInfo::IsName(std::string_view name) const {
  int hash = Animator::StringToHash(name);
  return hash == shortNameHash || hash == fullPathHash;
}

}  // namespace Engine
