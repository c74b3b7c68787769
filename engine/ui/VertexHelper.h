#pragma once

#include <cstdint>
#include <vector>

#include "engine/ui/UIMesh.h"

namespace Engine {

// Builds a UI mesh vertex by vertex: what a mesh graphic fills when it is rebuilt.
class VertexHelper {
 public:
  void Clear();
  int currentVertCount() const { return static_cast<int>(mesh_.vertices.size()); }
  int currentIndexCount() const { return static_cast<int>(mesh_.indices.size()); }

  void AddVert(const UIVertex& vertex) { mesh_.vertices.push_back(vertex); }
  // A vertex with a position and a colour; every other attribute zero.
  void AddVert(Vector3 position, Color32 color);
  // A triangle of vertices added before. Throws Engine::Error for an index of no vertex.
  void AddTriangle(int index0, int index1, int index2);
  // Four vertices in order and the two triangles 0-1-2 and 2-3-0 over them.
  void AddUIVertexQuad(const UIVertex (&quad)[4]);

  const UIMesh& mesh() const { return mesh_; }
  // Hands the built mesh over (the helper is empty afterwards).
  void FillMesh(UIMesh& mesh);

 private:
  UIMesh mesh_;
};

}  // namespace Engine
