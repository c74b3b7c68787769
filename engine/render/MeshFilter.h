#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace Engine {

// Holds the mesh a mesh renderer on the same object draws: one set by code, or a built-in
// mesh by name ("Quad", "Plane", "Cube").
class MeshFilter : public Component {
 public:
  static constexpr std::string_view TypeName = "MeshFilter";
  template <class V>
  static void Fields(V& v) {
    v("mesh", &MeshFilter::builtIn_);
  }

  // None when neither is set or the name is no built-in mesh.
  std::shared_ptr<const Mesh> GetMesh() const { return mesh_ ? mesh_ : Mesh::BuiltIn(builtIn_); }
  void SetMesh(std::shared_ptr<const Mesh> mesh) { mesh_ = std::move(mesh); }
  void SetBuiltInMesh(std::string name) {
    mesh_.reset();
    builtIn_ = std::move(name);
  }

 private:
  std::string builtIn_;
  std::shared_ptr<const Mesh> mesh_;
};

}  // namespace Engine
