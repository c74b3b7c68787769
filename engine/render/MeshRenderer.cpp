/*
 * Gathers what one mesh draw needs: the mesh filter's vertices moved into world space, its
 * indices, the material and the sorting order. A false result means there is nothing to draw, and
 * item is then left as it came in.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/Log.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/SceneObject.h"

namespace Engine {

bool MeshRenderer::Build(RenderItem& item) {
  auto* filter = GetSceneObject()->GetComponent<MeshFilter>();
  auto mesh = filter ? filter->GetMesh() : nullptr;
  if (!mesh || mesh->triangles.empty()) return false;
  if (!mesh->IsValid()) {
    Log::WarningFormat("The mesh of '{0}' has a triangle outside its vertices; it is not drawn",
                       GetSceneObject()->GetName());
    return false;
  }
  Matrix4x4 toWorld = GetTransform()->GetLocalToWorldMatrix();
  for (size_t i = 0; i < mesh->vertices.size(); ++i) {
    Color c = i < mesh->colors.size() ? mesh->colors[i] : Color::white();
    Vector2 uv = i < mesh->uv.size() ? mesh->uv[i] : Vector2{};
    item.vertices.push_back(DrawVertex::Make(toWorld.MultiplyPoint3x4(mesh->vertices[i]), c, uv));
  }
  // Indices are copied without an offset, so they name the right vertices only if item.vertices
  // was empty on entry.
  item.indices.insert(item.indices.end(), mesh->triangles.begin(), mesh->triangles.end());
  item.material = GetMaterial().get();
  item.sortingOrder = GetSortingOrder();
  return true;
}

}  // namespace Engine
