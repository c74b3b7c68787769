#pragma once

#include <string_view>
#include <vector>

#include "engine/scene/Component.h"

namespace Engine {

// Maps the component type names that documents and scripts use to their types. Modules
// register their types once at start (engine types through RegisterEngineTypes).
class ComponentRegistry {
 public:
  template <class T>
  static void Register() {
    Add(ComponentType::Of<T>());
  }
  static void Add(const ComponentType& type);
  static const ComponentType* Find(std::string_view name);
  static std::vector<const ComponentType*> All();
};

}  // namespace Engine
