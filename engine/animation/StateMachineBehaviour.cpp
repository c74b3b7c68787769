/*
 * Supplies the default Configure, which accepts only an empty argument, so a behaviour without
 * settings rejects stray text.
 */
#include "engine/animation/StateMachineBehaviour.h"

#include "engine/core/Error.h"

namespace Engine {

void StateMachineBehaviour::Configure(std::string_view argument) {
  if (!argument.empty())
    throw Error("state behaviour '" + typeName_ + "' takes no argument, but was given '" + std::string(argument) + "'");
}

}  // namespace Engine
