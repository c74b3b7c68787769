/*
 * Projects a world point to screen pixels directly from the camera's transform and lens fields,
 * without its matrices. The point is moved into camera space, scaled to -1..1 across the view,
 * then mapped to pixels.
 */
#include "engine/render/CameraProjection.h"

#include <cmath>

#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"

namespace Engine {

Vector3 CameraProjection::WorldToScreenPoint(const Camera& camera, Vector3 world) {
  Transform* t = camera.GetTransform();
  Vector3 local = t ? Quaternion::Inverse(t->GetRotation().Normalized()) * (world - t->GetPosition()) : world;
  float width = static_cast<float>(Screen::width());
  float height = static_cast<float>(Screen::height());
  float aspect = width / height;
  // Normalised device x and y in [-1, 1] across the view.
  float nx, ny;
  if (camera.IsOrthographic()) {
    float halfHeight = camera.GetOrthographicSize() != 0 ? camera.GetOrthographicSize() : Mathf::Epsilon;
    nx = local.x / (halfHeight * aspect);
    ny = local.y / halfHeight;
  } else {
    float tanHalf = std::tan(camera.GetFieldOfView() * 0.5f * Mathf::Deg2Rad);
    if (std::fabs(tanHalf) < Mathf::Epsilon) tanHalf = Mathf::Epsilon;
    float depth = local.z;
    // The sign is kept, so a point just behind the camera still divides by a negative depth.
    if (std::fabs(depth) < Mathf::Epsilon) depth = depth < 0 ? -Mathf::Epsilon : Mathf::Epsilon;
    nx = local.x / (depth * tanHalf * aspect);
    // With a 90 degree field of view, y 5 at depth 10 gives 0.5, which is pixel 450 of 600.
    ny = local.y / (depth * tanHalf);
  }
  return {(nx + 1) * 0.5f * width, (ny + 1) * 0.5f * height, local.z};
}

}  // namespace Engine
