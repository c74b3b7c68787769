#include "shell/support/ProjectorShadow.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/render/Projector.h"
#include "engine/render/SurfaceShaders.h"
#include "engine/scene/World.h"
#include "tests/shell/support/SceneDrawing.h"

namespace {

using Engine::Color;
using Engine::Vector3;
using Engine::World;
using Testing::Near;
using Testing::PixelOf;
using Vestan::Support::ProjectorShadow;

constexpr int kSide = 16, kCasterLayer = 8;
const Color kWhite(1, 1, 1, 1), kShade(0.5f, 0.5f, 0.5f, 1);

// A white wall at z = 0 seen by the main camera; a projector behind the camera's near plane
// looks at it the same way, and a black caster (on a layer the camera leaves out) stands
// between them over the right half of what the projector covers.
class ProjectorShadowTest : public testing::Test {
 protected:
  ProjectorShadowTest() {
    camera = Testing::MakeOrthoCamera("Main Camera", {0, 0, -10}, 1, target);
    camera->SetEnabled(false);
    Testing::MakeShape("Wall", {0, 0, 0}, 4, Testing::Flat(kWhite));
    Testing::MakeShape("Caster", {0.25f, 0, -3}, 0.5f, Testing::Flat(Color(0, 0, 0, 1)), kCasterLayer);
    Engine::SceneObject* lamp = Engine::SceneObject::Create("Lamp");
    lamp->GetTransform()->SetPosition({0, 0, -5});
    projector = lamp->AddComponent<Engine::Projector>();
    projector->SetOrthographic(true);
    projector->SetOrthographicSize(0.5f);  // the middle of the view
    projector->SetClipPlanes(0.1f, 20);
    projector->SetIgnoreLayers(1 << kCasterLayer);
    auto material = std::make_shared<Engine::Material>("shade", std::string(Engine::SurfaceShaders::kProjectorShadow));
    material->SetColor(kShade);
    projector->SetMaterial(material);
    shadow = lamp->AddComponent<ProjectorShadow>();
    shadow->shadowSize = 32;
    shadow->shadowMask = 1 << kCasterLayer;
  }
  // The pixel of the main camera's target showing a point of the wall.
  Color SeenAt(Vector3 p) {
    Vector3 ndc = (camera->GetProjectionMatrix() * camera->GetWorldToCameraMatrix()).MultiplyPoint(p);
    return PixelOf(*target, int((ndc.x * 0.5f + 0.5f) * kSide), int((ndc.y * 0.5f + 0.5f) * kSide));
  }

  std::shared_ptr<Engine::RenderTexture> target = std::make_shared<Engine::RenderTexture>(kSide, kSide, 24);
  Engine::Camera* camera = nullptr;
  Engine::Projector* projector = nullptr;
  ProjectorShadow* shadow = nullptr;
};

TEST_F(ProjectorShadowTest, TheCasterDarkensTheWallUnderItAndNowhereElse) {
  World::Current().Step();
  camera->Render();
  EXPECT_TRUE(Near(SeenAt({0.25f, 0, 0}), kShade, 0.05f));     // under the caster
  EXPECT_TRUE(Near(SeenAt({-0.25f, 0, 0}), kWhite, 0.05f));    // lit, inside the projector
  EXPECT_TRUE(Near(SeenAt({0.25f, 0.4f, 0}), kWhite, 0.05f));  // above the caster
  EXPECT_TRUE(Near(SeenAt({0.8f, 0, 0}), kWhite, 0.05f));      // outside the projector

  // The shadow texture: single channel, cleared to 1 where no caster is.
  auto& tex = *shadow->mRenderTex;
  EXPECT_EQ(tex.width, 32);
  EXPECT_EQ(tex.format, Engine::RenderTextureFormat::R8);
  EXPECT_EQ(tex.depth, 16);
  EXPECT_EQ(tex.GetName(), "shadow");
  EXPECT_EQ(Testing::PixelAt(Engine::RenderTarget::Of(tex), 2, 16).r, 1.0f);
  EXPECT_EQ(projector->GetMaterial()->GetRenderTexture("_ShadowTex"), shadow->mRenderTex);
  Engine::Camera* hidden = shadow->mCamera.Get();
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE(hidden->IsEnabled());
  EXPECT_EQ(hidden->GetReplacementShader(), "Unlit/Texture");
  EXPECT_EQ(hidden->GetDepth(), -100);
  EXPECT_TRUE(hidden->IsOrthographic());

  // The mask is read once: a later change leaves what the camera renders alone.
  shadow->shadowMask = 0;
  World::Current().Step();
  camera->Render();
  EXPECT_TRUE(Near(SeenAt({0.25f, 0, 0}), kShade, 0.05f));
}

}  // namespace
