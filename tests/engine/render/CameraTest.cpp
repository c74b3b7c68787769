/*
 * Checks which cameras are listed, in what order, and how one is found by name. Cameras come by
 * rising depth, then by when they were enabled, and Find returns the first match in that order.
 */
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

using namespace Engine;

namespace {

Camera* MakeCamera(const char* name, float depth) {
  auto* c = SceneObject::Create(name)->AddComponent<Camera>();
  c->SetDepth(depth);
  return c;
}

TEST(Camera, AllCamerasAreTheEnabledOnesByDepthThenEnableOrder) {
  Camera* ui = MakeCamera("UICamera", 10);
  Camera* main = MakeCamera("Main Camera", 0);
  Camera* second = MakeCamera("Second", 0);
  // This camera and the hidden one have the lowest depth, so they would head the list if a
  // disabled component or an inactive object still counted.
  Camera* off = MakeCamera("Off", -5);
  off->SetEnabled(false);
  Camera* hidden = MakeCamera("Hidden", -5);
  hidden->GetSceneObject()->SetActive(false);

  EXPECT_EQ(Camera::AllCameras(), (std::vector<Camera*>{main, second, ui}));

  // Enabling again moves a camera behind the others of its depth.
  main->SetEnabled(false);
  main->SetEnabled(true);
  EXPECT_EQ(Camera::AllCameras(), (std::vector<Camera*>{second, main, ui}));

  // The camera must leave the list at once, with no step of the world in between.
  World::Current().DestroyImmediate(second->GetSceneObject());
  EXPECT_EQ(Camera::AllCameras(), (std::vector<Camera*>{main, ui}));
}

TEST(Camera, FindTakesTheFirstEnabledCameraOfThatName) {
  // Made first but deeper, so picking by creation order would return the wrong camera.
  Camera* deep = MakeCamera("RenderCamera", 5);
  Camera* first = MakeCamera("RenderCamera", 1);
  MakeCamera("Other", 0);
  EXPECT_EQ(Camera::Find("RenderCamera"), first);
  first->SetEnabled(false);
  EXPECT_EQ(Camera::Find("RenderCamera"), deep);
  deep->GetSceneObject()->SetActive(false);
  EXPECT_EQ(Camera::Find("RenderCamera"), nullptr);
  EXPECT_EQ(Camera::Find(""), nullptr);
}

}  // namespace
