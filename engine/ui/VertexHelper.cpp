/*
 * Appends vertices and checked triangle indices to a mesh held here, until FillMesh moves it out.
 */
#include "engine/ui/VertexHelper.h"

#include <utility>

#include "engine/core/Error.h"
#include "engine/core/Log.h"

namespace Engine {

void VertexHelper::Clear() { mesh_.Clear(); }

void VertexHelper::AddVert(Vector3 position, Color32 color) {
  UIVertex v;
  v.position = position;
  v.color = color;
  mesh_.vertices.push_back(v);
}

void VertexHelper::AddTriangle(int index0, int index1, int index2) {
  // All three indices are checked before one is stored, so a throw leaves the mesh as it was.
  int count = currentVertCount();
  for (int i : {index0, index1, index2})
    if (i < 0 || i >= count)
      throw Error(Log::Format("VertexHelper.AddTriangle: index {0} names no vertex (there are {1})", i, count));
  mesh_.indices.push_back(static_cast<uint32_t>(index0));
  mesh_.indices.push_back(static_cast<uint32_t>(index1));
  mesh_.indices.push_back(static_cast<uint32_t>(index2));
}

void VertexHelper::AddUIVertexQuad(const UIVertex (&quad)[4]) {
  // With 4 vertices already present, the triangles become 4-5-6 and 6-7-4.
  int start = currentVertCount();
  for (const auto& v : quad) AddVert(v);
  AddTriangle(start, start + 1, start + 2);
  AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::FillMesh(UIMesh& mesh) {
  mesh = std::move(mesh_);
  // A moved-from vector has no guaranteed content, so it is cleared before the helper is used
  // again.
  mesh_.Clear();
}

}  // namespace Engine
