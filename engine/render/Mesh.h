#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace Engine {

// Triangles with per-vertex positions and optional normals, UVs and colours (missing colours
// are white, missing UVs zero).
class Mesh : public Object {
 public:
  using Object::Object;
  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;
  std::vector<Vector2> uv;
  std::vector<Color> colors;
  std::vector<uint32_t> triangles;

  // "Quad" (1 x 1 facing -Z), "Plane" (10 x 10 facing +Y) or "Cube" (1 x 1 x 1); none for other names.
  // Shared and never changed.
  static std::shared_ptr<const Mesh> BuiltIn(std::string_view name);
  // False when a triangle names a vertex that is not there.
  bool IsValid() const;
};

}  // namespace Engine
