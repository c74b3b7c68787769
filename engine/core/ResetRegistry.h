#pragma once

#include <functional>
#include <string>

namespace Engine {

// Every piece of class-wide state (engine and shell) registers how to put itself back to its
// first-use value, so tests can run one after another in one process.
class ResetRegistry {
 public:
  // Registers a reset; returns true so it can initialise a function-local static.
  static bool Add(std::string name, std::function<void()> reset);
  // Runs every registered reset, last registered first.
  static void ResetAll();
};

}  // namespace Engine
