#pragma once

#include <cstdint>
#include <vector>

#include "engine/ui/UIVertex.h"

namespace Engine {

// What a mesh graphic gives the renderer: vertices and triangles (three indices each).
struct UIMesh {
  std::vector<UIVertex> vertices;
  std::vector<uint32_t> indices;

  size_t TriangleCount() const { return indices.size() / 3; }
  void Clear() {
    vertices.clear();
    indices.clear();
  }
};

}  // namespace Engine
