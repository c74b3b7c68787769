/*
 * Holds a scene's name, roots and loaded flag for reading, while World, as a friend, does the
 * changing.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/SceneObject.h"

namespace Engine {

// A loaded scene: it owns its root objects.
class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  const std::string& GetName() const { return name_; }
  bool IsLoaded() const { return loaded_; }
  const OwnedList<SceneObject>& Roots() const { return roots_; }
  int GetRootCount() const { return static_cast<int>(roots_.size()); }

 private:
  friend class World;
  std::string name_;
  OwnedList<SceneObject> roots_;
  // Until this is set, World::ComputeActive treats the scene's objects as inactive.
  bool loaded_ = false;
};

}  // namespace Engine
