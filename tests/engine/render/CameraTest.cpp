/*
 * Checks which cameras and renderers are listed as enabled, and how enabling, disabling,
 * deactivating and destroying them change the lists. Cameras go by depth and then by when they
 * were last enabled, renderers by enable order alone. Camera::Find looks a name up among the
 * enabled cameras, lowest depth first.
 */
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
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
  // A depth of -5 would put this camera and the hidden one at the front of the list if either were
  // counted.
  Camera* off = MakeCamera("Off", -5);
  off->SetEnabled(false);
  Camera* hidden = MakeCamera("Hidden", -5);
  hidden->GetSceneObject()->SetActive(false);

  EXPECT_EQ(Camera::AllCameras(), (std::vector<Camera*>{main, second, ui}));

  // Enabling again moves a camera behind the others of its depth.
  main->SetEnabled(false);
  main->SetEnabled(true);
  EXPECT_EQ(Camera::AllCameras(), (std::vector<Camera*>{second, main, ui}));

  World::Current().DestroyImmediate(second->GetSceneObject());
  EXPECT_EQ(Camera::AllCameras(), (std::vector<Camera*>{main, ui}));
}

// Renderers are listed in the order they were enabled, whatever was disabled, enabled again or
// destroyed in between, also past the point where the list closes its holes.
TEST(Renderer, AllRenderersAreTheEnabledOnesInEnableOrder) {
  std::vector<SpriteRenderer*> made;
  for (int i = 0; i < 200; ++i) made.push_back(SceneObject::Create("r")->AddComponent<SpriteRenderer>());
  for (int i = 0; i < 200; i += 2) made[i]->SetEnabled(false);
  made[1]->SetEnabled(false);
  made[1]->SetEnabled(true);
  World::Current().DestroyImmediate(made[3]->GetSceneObject());
  std::vector<Renderer*> expected;
  // The even ones are disabled, made[3] is destroyed and made[1] has moved to the end, so the list
  // starts at 5: 98 renderers up to 199, then made[1].
  for (int i = 5; i < 200; i += 2) expected.push_back(made[i]);
  expected.push_back(made[1]);
  EXPECT_EQ(Renderer::AllRenderers(), expected);
  // Enabled again, the very first renderer joins at the end and does not get its old place back.
  made[0]->SetEnabled(true);
  expected.push_back(made[0]);
  EXPECT_EQ(Renderer::AllRenderers(), expected);
}

TEST(Camera, FindTakesTheFirstEnabledCameraOfThatName) {
  Camera* deep = MakeCamera("RenderCamera", 5);
  // Made second but at the lower depth, so it is found before the camera at depth 5.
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
