/*
 * Checks a planar mirror in two ways: the reflection matrix by plain arithmetic, and the picture
 * by drawing a small scene and reading pixels. The fixture puts a camera above a floor mirror; the
 * tests add shapes on a layer that camera leaves out, then SeenAt runs a frame, renders the camera
 * by hand and returns the pixel over a world point. The last test also follows the mirror's
 * texture and holder object through disabling and enabling.
 */
#include "shell/support/MirrorReflection.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/render/SurfaceShaders.h"
#include "engine/scene/World.h"
#include "tests/shell/support/SceneDrawing.h"

namespace {

using Engine::Color;
using Engine::Matrix4x4;
using Engine::Vector3;
using Engine::Vector4;
using Engine::World;
using Testing::Near;
using Testing::PixelOf;
using Vestan::Support::MirrorReflection;

constexpr int kSide = 16, kReflected = 9;
const Color kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1), kNothing(0, 0, 0, 0);

TEST(MirrorReflectionMatrix, ReflectsPointsInThePlane) {
  struct Case {
    // The normal in x, y, z and the negated distance from the origin in w. A point p goes to p -
    // 2(n.p + w)n: height 5 over the plane y = 2 gives 5 - 2 x 3 = -1.
    Vector4 plane;
    Vector3 point, expected;
  } cases[] = {
      {{0, 1, 0, -2}, {0, 5, 0}, {0, -1, 0}},
      {{0, 1, 0, -2}, {3, 2, -4}, {3, 2, -4}},  // on the plane
      {{1, 0, 0, 0}, {2, 1, 1}, {-2, 1, 1}},
      {{0, 0, -1, 1}, {0, 0, 3}, {0, 0, -1}},
  };
  for (const Case& c : cases) {
    Matrix4x4 r;
    MirrorReflection::CalculateReflectionMatrix(r, c.plane);
    Vector3 got = r.MultiplyPoint3x4(c.point);
    EXPECT_NEAR(got.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(got.y, c.expected.y, 1e-5f);
    EXPECT_NEAR(got.z, c.expected.z, 1e-5f);
  }
}

// A 2 x 2 floor mirror at the origin under a main camera looking straight down; what it
// reflects (layer 9) the main camera does not see itself.
class MirrorReflectionTest : public testing::Test {
 protected:
  MirrorReflectionTest() {
    main = Testing::MakeOrthoCamera("Main Camera", {0, 10, 0}, 1, target);
    // Looking straight down, the view direction is parallel to the y axis, so z has to serve as
    // the up vector.
    main->GetTransform()->LookAt({0, 0, 0}, {0, 0, 1});
  }
  MirrorReflection* MakeMirror(Vector3 at, int mask) {
    auto object = Engine::SceneObject::CreateDetached("Floor");
    object->GetTransform()->SetPosition(at);
    object->GetTransform()->SetLocalScale({0.2f, 0.2f, 0.2f});
    object->AddComponent<Engine::MeshFilter>()->SetBuiltInMesh("Plane");
    renderer = object->AddComponent<Engine::MeshRenderer>();
    renderer->SetMaterial(
        std::make_shared<Engine::Material>("mirror", std::string(Engine::SurfaceShaders::kMirrorReflection)));
    auto* mirror = object->AddComponent<MirrorReflection>();
    mirror->cullingMask = mask;
    World::Current().Adopt(std::move(object));
    return mirror;
  }
  Color SeenAt(Vector3 p) {
    World::Current().Step();
    main->Render();
    Vector3 ndc = (main->GetProjectionMatrix() * main->GetWorldToCameraMatrix()).MultiplyPoint(p);
    // Maps -1..1 to 0..16: 0.5 lands on pixel 12. A point on the far edge would give 16, one past
    // the last pixel, so points must lie inside the view.
    return PixelOf(*target, int((ndc.x * 0.5f + 0.5f) * kSide), int((ndc.y * 0.5f + 0.5f) * kSide));
  }

  std::shared_ptr<Engine::RenderTexture> target = std::make_shared<Engine::RenderTexture>(kSide, kSide, 24);
  Engine::Camera* main = nullptr;
  Engine::MeshRenderer* renderer = nullptr;
};

TEST_F(MirrorReflectionTest, TheMirrorShowsWhatIsInFrontOfItMirrored) {
  MirrorReflection* mirror = MakeMirror({0, 0, 0}, 1 << kReflected);
  Testing::MakeShape("Red", {0.5f, 3, 0}, 1, Testing::Flat(kRed), kReflected, nullptr, "Plane");
  // The red square at height 3 is mirrored to -3 at the same x, so it shows at 0.5 and not at
  // -0.5.
  EXPECT_TRUE(Near(SeenAt({0.5f, 0, 0}), kRed));
  EXPECT_TRUE(Near(SeenAt({-0.5f, 0, 0}), kNothing));
  // Nearer the mirror, the green square is in front of the red one in the reflection, though
  // the red one is nearer the camera.
  Testing::MakeShape("Green", {0, 1, 0}, 2, Testing::Flat(kGreen), kReflected, nullptr, "Plane");
  // Mirrored, green lies at height -1 and red at -3, so from the camera at 10 they are 11 and 13
  // away.
  EXPECT_TRUE(Near(SeenAt({0.5f, 0, 0}), kGreen));
  EXPECT_EQ(renderer->GetMaterial()->GetRenderTexture("_ReflectionTex"), mirror->reflectionTex);
  EXPECT_EQ(mirror->reflectionTex->width, 1024);
  EXPECT_EQ(mirror->reflectionTex->GetName(), "mirror");
  EXPECT_FALSE(mirror->reflectionCamera->IsEnabled());
  EXPECT_EQ(mirror->mirrorObj->GetName(), "mirror");
}

TEST_F(MirrorReflectionTest, ThePlaneFollowsHeightAndOffsetAndEnablingRebuildsTheTexture) {
  MirrorReflection* mirror = MakeMirror({0, 2, 0}, 0);
  Vector4 plane = mirror->Plane();
  EXPECT_EQ(plane.y, 1);
  EXPECT_NEAR(plane.w, -2, 1e-6f);
  mirror->clipPlaneOffset = 0.5f;
  EXPECT_NEAR(mirror->Plane().w, -2.5f, 1e-6f);

  // An empty mask leaves the texture cleared.
  Testing::MakeShape("Red", {0, 3, 0}, 1, Testing::Flat(kRed), kReflected, nullptr, "Plane");
  EXPECT_TRUE(Near(SeenAt({0, 2, 0}), kNothing));

  // Keeping the old texture alive stops the new one from getting the same address, which would
  // make the comparison below fail by chance.
  auto first = mirror->reflectionTex;
  Engine::Ref<Engine::SceneObject> firstHolder = mirror->mirrorObj;
  mirror->SetEnabled(false);
  EXPECT_EQ(mirror->reflectionTex, nullptr);
  // No frame runs in between, so disabling has to destroy the holder at once for the reference to
  // read false.
  EXPECT_FALSE(firstHolder);
  mirror->SetEnabled(true);
  EXPECT_NE(mirror->reflectionTex, first);
  EXPECT_EQ(renderer->GetMaterial()->GetRenderTexture("_ReflectionTex"), mirror->reflectionTex);
}

}  // namespace
