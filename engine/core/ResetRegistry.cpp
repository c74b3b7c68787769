/*
 * Keeps the reset callbacks in one list and runs them backwards, so state registered later is
 * reset before what it may build on.
 */
#include "engine/core/ResetRegistry.h"

#include <utility>
#include <vector>

namespace Engine {

namespace {
struct Entry {
  std::string name;
  std::function<void()> reset;
};
std::vector<Entry>& Entries() {
  // Function-local, so it is ready even for a static initialiser in another file.
  static std::vector<Entry> entries;
  return entries;
}
}  // namespace

bool ResetRegistry::Add(std::string name, std::function<void()> reset) {
  Entries().push_back({std::move(name), std::move(reset)});
  return true;
}

void ResetRegistry::ResetAll() {
  auto& entries = Entries();
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) it->reset();
}

}  // namespace Engine
