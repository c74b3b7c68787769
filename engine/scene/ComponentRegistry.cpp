/*
 * Keeps one process-wide map from type name to a borrowed ComponentType pointer, which Add fills
 * and Find and All read, so each registered type must outlive it.
 */
#include "engine/scene/ComponentRegistry.h"

#include <map>
#include <string>

#include "engine/core/Error.h"

namespace Engine {

namespace {
// Type information is fixed for the run, so this is not reset between tests.
std::map<std::string, const ComponentType*, std::less<>>& Types() {
  static std::map<std::string, const ComponentType*, std::less<>> types;
  return types;
}
}  // namespace

void ComponentRegistry::Add(const ComponentType& type) {
  auto [it, inserted] = Types().emplace(type.name, &type);
  // Adding the same type object again changes nothing; only a different object under a taken name
  // is an error.
  if (!inserted && it->second != &type) throw Error("two component types are named '" + type.name + "'");
}

const ComponentType* ComponentRegistry::Find(std::string_view name) {
  auto it = Types().find(name);
  return it == Types().end() ? nullptr : it->second;
}

std::vector<const ComponentType*> ComponentRegistry::All() {
  std::vector<const ComponentType*> out;
  for (auto& [name, type] : Types()) out.push_back(type);
  return out;
}

}  // namespace Engine
