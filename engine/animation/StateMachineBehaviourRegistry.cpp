/*
 * Keeps one map from type name to factory and turns a controller's entry text into a configured
 * behaviour. Register fills the map; Create splits the entry, runs the factory, and sets the name
 * and argument.
 */
#include "engine/animation/StateMachineBehaviourRegistry.h"

#include <map>

#include "engine/core/Error.h"

namespace Engine {

namespace {
// Built on the first call, so Register also works from static initialisers elsewhere.
std::map<std::string, StateMachineBehaviourRegistry::Factory, std::less<>>& Factories() {
  static std::map<std::string, StateMachineBehaviourRegistry::Factory, std::less<>> factories;
  return factories;
}
}  // namespace

void StateMachineBehaviourRegistry::Register(const std::string& typeName, Factory factory) {
  // A name with ':' could never be found, since Create cuts the entry at its first ':'.
  if (typeName.empty() || typeName.find(':') != std::string::npos)
    throw Error("a state behaviour type name must be non-empty and hold no ':': '" + typeName + "'");
  if (!factory) throw Error("state behaviour '" + typeName + "' is registered without a factory");
  Factories()[typeName] = std::move(factory);
}

bool StateMachineBehaviourRegistry::IsRegistered(std::string_view typeName) {
  return Factories().find(typeName) != Factories().end();
}

std::unique_ptr<StateMachineBehaviour> StateMachineBehaviourRegistry::Create(std::string_view entry) {
  size_t colon = entry.find(':');
  // Without a colon the count is npos, which takes the whole entry as the type name.
  std::string_view typeName = entry.substr(0, colon);
  std::string_view argument = colon == std::string_view::npos ? std::string_view{} : entry.substr(colon + 1);
  auto it = Factories().find(typeName);
  if (it == Factories().end()) throw Error("unknown state behaviour type '" + std::string(typeName) + "'");
  std::unique_ptr<StateMachineBehaviour> behaviour = it->second();
  if (!behaviour) throw Error("the factory of state behaviour '" + std::string(typeName) + "' made none");
  // Set before Configure, whose default error message quotes the name.
  behaviour->typeName_ = std::string(typeName);
  behaviour->Configure(argument);
  return behaviour;
}

}  // namespace Engine
