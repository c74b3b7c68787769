#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/animation/StateMachineBehaviour.h"

namespace Engine {

// Makes state behaviours from the type names that animator controllers list. An entry is a
// type name, optionally followed by ":" and an argument for the behaviour's Configure.
// Registrations are fixed for the run (like component types); registering a name again
// replaces its factory.
class StateMachineBehaviourRegistry {
 public:
  using Factory = std::function<std::unique_ptr<StateMachineBehaviour>()>;

  static void Register(const std::string& typeName, Factory factory);
  template <class T>
  static void Register(const std::string& typeName) {
    Register(typeName, [] { return std::make_unique<T>(); });
  }
  static bool IsRegistered(std::string_view typeName);
  // Throws Engine::Error naming the entry when its type is unknown or its argument is refused.
  static std::unique_ptr<StateMachineBehaviour> Create(std::string_view entry);
};

}  // namespace Engine
