/*
 * Checks how a camera turns a world point into screen pixels, with the distance ahead of the
 * camera as the third value. A table covers perspective and orthographic views, and a separate
 * test covers the point where the perspective division has no answer.
 */
#include "engine/render/CameraProjection.h"

#include <gtest/gtest.h>

#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"

using namespace Engine;

namespace {

struct ProjectionCase {
  const char* what;
  bool orthographic;
  Vector3 cameraAngles;
  Vector3 world;
  Vector3 screen;
};

// A 1000 x 500 screen; the camera sits at (0, 0, -10), 90 degrees of view or 5 units of half height.
TEST(CameraProjection, PointsLandWhereTheLensPutsThem) {
  Screen::SetSize(1000, 500);
  // With 90 degrees of view, a point 20 units ahead sees a half height of 20 * tan(45) = 20 and,
  // at an aspect of 2, a half width of 40, so x = 40 lands on pixel 1000. The orthographic rows
  // use half sizes of 5 and 10 at every depth. Pixel y grows upwards.
  const ProjectionCase cases[] = {
      {"centre ahead", false, {}, {0, 0, 10}, {500, 250, 20}},
      {"right edge of the view", false, {}, {40, 0, 10}, {1000, 250, 20}},
      {"top edge of the view", false, {}, {0, 20, 10}, {500, 500, 20}},
      {"behind: negative distance", false, {}, {0, 0, -30}, {500, 250, -20}},
      {"turned right by 90 degrees", false, {0, 90, 0}, {20, 0, -10}, {500, 250, 20}},
      {"orthographic corner", true, {}, {10, 5, 3}, {1000, 500, 13}},
      {"orthographic ignores depth", true, {}, {-10, -5, 50}, {0, 0, 60}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto* object = SceneObject::Create("Main Camera");
    object->GetTransform()->SetPosition({0, 0, -10});
    object->GetTransform()->SetEulerAngles(c.cameraAngles);
    auto* camera = object->AddComponent<Camera>();
    camera->SetFieldOfView(90);
    camera->SetOrthographic(c.orthographic);
    Vector3 p = CameraProjection::WorldToScreenPoint(*camera, c.world);
    EXPECT_NEAR(p.x, c.screen.x, 1e-2);
    EXPECT_NEAR(p.y, c.screen.y, 1e-2);
    EXPECT_NEAR(p.z, c.screen.z, 1e-3);
  }
}

TEST(CameraProjection, APointInTheCamerasPlaneStaysFinite) {
  auto* camera = SceneObject::Create("Main Camera")->AddComponent<Camera>();
  // The camera is left at the origin, so z = 0 lies in its plane and dividing by the distance
  // would give infinity or NaN.
  Vector3 p = CameraProjection::WorldToScreenPoint(*camera, {1, 1, 0});
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  EXPECT_EQ(p.z, 0);
}

}  // namespace
