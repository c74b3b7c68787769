/*
 * Checks that a list of cameras is drawn, in order, into a new texture or sprite, and that the
 * cameras' targets and the active texture are as before afterwards. The tests set a tiny screen,
 * place flat squares on layers that single cameras see, give the cameras to a Screenshot and
 * compare pixels worked out by hand. Further tests cover canvases, a caller's rectangle, inputs
 * that yield null and the same capture taken from Lua.
 */
#include "shell/support/Screenshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/Screen.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRect.h"
#include "engine/uirender/UIRenderer.h"
#include "engine/script/LuaValue.h"
#include "engine/script/ScriptDomain.h"
#include "engine/types/EngineTypes.h"
#include "shell/app/Register.h"
#include "shell/app/RenderBindings.h"
#include "shell/support/CaptureBindings.h"
#include "shell/support/CaptureTypes.h"

using namespace Engine;
using Vestan::Support::Screenshot;

namespace {

const Color kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1), kBlue(0, 0, 1, 1);

// A 12 x 8 screen; orthographic cameras seeing 2 world units upwards, so a unit is 4 pixels
// and the view's centre is pixel (6, 4).
class ScreenshotTest : public testing::Test {
 protected:
  // A capture without a rectangle takes this size, so the pixel positions used below depend on it.
  void SetUp() override { Screen::SetSize(12, 8); }

  static Camera* MakeCamera(const char* name, int layer, CameraClearFlags clear, Color background) {
    SceneObject* o = SceneObject::Create(name);
    o->GetTransform()->SetPosition({0, 0, -10});
    auto* camera = o->AddComponent<Camera>();
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(1);
    camera->SetClearFlags(clear);
    camera->SetBackgroundColor(background);
    // Each camera sees just the one layer, which lets a test decide which camera draws which
    // square.
    camera->SetCullingMask(1 << layer);
    return camera;
  }
  // A one-unit square of a flat colour centred at (x, y) on a layer.
  static void MakeSquare(const char* name, float x, float y, Color c, int layer) {
    SceneObject* o = SceneObject::Create(name);
    o->SetLayer(layer);
    o->GetTransform()->SetPosition({x, y, 0});
    o->AddComponent<MeshFilter>()->SetBuiltInMesh("Quad");
    auto material = std::make_shared<Material>("flat", "Unlit/Color");
    material->SetColor(c);
    o->AddComponent<MeshRenderer>()->SetMaterial(material);
  }
  // Alpha is left out, as the captures are RGB only; the tolerance of 0.02, about 5 steps of 255,
  // absorbs 8-bit rounding. Returning an AssertionResult puts the pixel and its colour into the
  // failure text.
  static testing::AssertionResult Near(const Texture2D& t, int x, int y, Color expected) {
    Color c = t.GetPixel(x, y);
    bool ok =
        std::abs(c.r - expected.r) < 0.02f && std::abs(c.g - expected.g) < 0.02f && std::abs(c.b - expected.b) < 0.02f;
    if (ok) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << c.r << ", " << c.g << ", " << c.b
                                       << ")";
  }

  Screenshot* Shot() { return SceneObject::Create("Shot")->AddComponent<Screenshot>(); }
};

TEST_F(ScreenshotTest, TheCamerasDrawInListOrderIntoOneRGBCaptureOfTheScreen) {
  // The first camera clears to red and draws a green square in the middle; the second
  // clears nothing and draws a blue square one unit to the right over it.
  Camera* back = MakeCamera("Back", 0, CameraClearFlags::SolidColor, kRed);
  // Its green background must not show: had this camera cleared, the corner at (10, 7) would be
  // green instead of red.
  Camera* front = MakeCamera("Front", 1, CameraClearFlags::Nothing, kGreen);
  // The back camera has no target and this one has its own, so both kinds of restoring are checked
  // afterwards.
  auto ownTarget = std::make_shared<RenderTexture>(4, 4, 0);
  front->SetTargetTexture(ownTarget);
  MakeSquare("Green", 0, 0, kGreen, 0);
  MakeSquare("Blue", 1, 0, kBlue, 1);
  Screenshot* shot = Shot();
  shot->cameras = {back, front};

  std::shared_ptr<Texture2D> picture = shot->GetTexture();
  ASSERT_TRUE(picture) << "a drawing context is needed";
  EXPECT_EQ(picture->width(), 12);
  EXPECT_EQ(picture->height(), 8);
  EXPECT_EQ(picture->format(), TextureFormat::RGB24);
  EXPECT_FALSE(picture->mipChain());
  // At 4 pixels a unit the green square covers x 4 to 7 and the blue one x 8 to 11, both y 2 to 5;
  // the two red points lie outside them.
  EXPECT_TRUE(Near(*picture, 1, 1, kRed));
  EXPECT_TRUE(Near(*picture, 10, 7, kRed)) << "the second camera clears nothing";
  EXPECT_TRUE(Near(*picture, 5, 4, kGreen));
  EXPECT_TRUE(Near(*picture, 9, 4, kBlue));
  EXPECT_TRUE(Near(*picture, 8, 3, kBlue)) << "the second camera draws over the first";

  // The cameras draw where they drew before, and drawing goes to the screen again.
  EXPECT_EQ(back->GetTargetTexture(), nullptr);
  EXPECT_EQ(front->GetTargetTexture(), ownTarget);
  EXPECT_EQ(RenderTexture::active(), nullptr);

  std::shared_ptr<Sprite> sprite = shot->GetSprite();
  ASSERT_TRUE(sprite);
  EXPECT_NE(sprite->texture(), picture) << "each capture is a new texture";
  EXPECT_EQ(sprite->texture()->format(), TextureFormat::RGB24);
  EXPECT_EQ(sprite->rect(), Rect(0, 0, 12, 8));
  EXPECT_EQ(sprite->pivot(), Vector2(0.5f, 0.5f));
  EXPECT_TRUE(Near(*sprite->texture(), 9, 4, kBlue));
}

TEST_F(ScreenshotTest, ACameraDrawsItsCanvasesIntoTheCaptureEnabledOrNot) {
  // A green square in the 3D view, a blue box on the camera's screen-space canvas over the
  // screen's left half.
  UIRenderer::Install();
  Camera* camera = MakeCamera("Camera", 0, CameraClearFlags::SolidColor, kRed);
  MakeSquare("Green", 0, 0, kGreen, 0);
  SceneObject* ui = UIRect::CreateObject("CameraCanvas");
  auto* canvas = ui->AddComponent<Canvas>();
  canvas->SetWorldCamera(camera);
  canvas->SetRenderMode(Canvas::RenderMode::ScreenSpaceCamera);
  // The cast relies on UIRect::CreateObject giving the object a UIRect as its transform.
  auto* box = static_cast<UIRect*>(UIRect::CreateObject("Box", ui->GetTransform())->GetTransform());
  box->SetAnchorMin({0, 0});
  // Anchors with no size delta tie the box to a fraction of the canvas: 0.25 x 12 makes it pixels
  // 0 to 2 over the full height, clear of the green square, which starts at 4.
  box->SetAnchorMax({0.25f, 1});
  box->SetSizeDelta({0, 0});
  box->GetSceneObject()->AddComponent<Image>()->SetColor(kBlue);
  Screenshot* shot = Shot();
  shot->cameras = {camera};
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "enabled" : "disabled");
    // In the second pass the capture has to draw the camera and its canvas although the camera is
    // switched off.
    camera->SetEnabled(enabled);
    World::Current().Step();
    std::shared_ptr<Texture2D> picture = shot->GetTexture();
    ASSERT_TRUE(picture);
    EXPECT_TRUE(Near(*picture, 1, 4, kBlue));
    EXPECT_TRUE(Near(*picture, 6, 4, kGreen));
    EXPECT_TRUE(Near(*picture, 10, 1, kRed));
  }
}

TEST_F(ScreenshotTest, ARectangleSetsTheCaptureSize) {
  Screenshot* shot = Shot();
  shot->cameras = {MakeCamera("Eye", 0, CameraClearFlags::SolidColor, kBlue)};
  // Fractions are cut off, not rounded up: 3.9 x 2.5 gives 3 x 2, and (2, 1) is the last pixel of
  // that.
  std::shared_ptr<Texture2D> picture = shot->GetTexture(Rect(0, 0, 3.9f, 2.5f));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width(), 3);
  EXPECT_EQ(picture->height(), 2);
  EXPECT_TRUE(Near(*picture, 2, 1, kBlue));
}

TEST_F(ScreenshotTest, WithoutCamerasOrPixelsThereIsNoCapture) {
  // The Ref outlives its camera, so the list below holds an entry but no live camera, a different
  // case from an empty list.
  Ref<Camera> destroyed = MakeCamera("Gone", 0, CameraClearFlags::SolidColor, kRed);
  World::Current().DestroyImmediate(destroyed.Get());
  struct Case {
    const char* name;
    std::vector<Ref<Camera>> cameras;
    Rect rect;
    // Having no camera to draw is silent; only the rectangle without width is expected to log.
    bool logged;
  };
  const Case cases[] = {
      {"no cameras", {}, Rect(0, 0, 12, 8), false},
      {"only a destroyed camera", {destroyed}, Rect(0, 0, 12, 8), false},
      {"an empty rectangle", {MakeCamera("Eye", 0, CameraClearFlags::SolidColor, kRed)}, Rect(0, 0, 0, 8), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case, so entries of one do not count for the next.
    ScopedLogCapture log;
    Screenshot* shot = Shot();
    shot->cameras = c.cameras;
    EXPECT_EQ(shot->GetTexture(c.rect), nullptr);
    EXPECT_EQ(shot->GetSprite(c.rect), nullptr);
    EXPECT_EQ(!log->entries.empty(), c.logged);
  }
}

TEST_F(ScreenshotTest, TheScriptSetsTheCamerasAndTakesTheCapture) {
  // The test places no square, so the centre pixel the script reads is the background's green.
  MakeCamera("Eye", 0, CameraClearFlags::SolidColor, kGreen)->SetEnabled(true);
  RegisterEngineTypes();
  Vestan::Support::RegisterCaptureTypes();
  ScriptDomain domain;
  App::Register::Base(domain);
  App::RenderBindings::Install(domain);
  Vestan::Support::CaptureBindings::Install(domain);
  // shot and picture are local to this chunk; the results go into globals so that the probes below
  // can return them.
  domain.Run(R"(
    local shot = Engine.SceneObject('Shot'):AddComponent('Screenshot')
    shot.cameras = { Engine.Camera.Find('Eye') }
    local picture = shot:GetTexture()
    size = picture.width .. 'x' .. picture.height
    green = picture:GetPixel(6, 4).g
    sprite = shot:GetSprite() ~= nil
  )",
             "capture");
  EXPECT_EQ(domain.Run("return size", "probe").As<std::string>(), "12x8");
  EXPECT_NEAR(domain.Run("return green", "probe").As<float>(), 1.0f, 0.02f);
  EXPECT_TRUE(domain.Run("return sprite", "probe").As<bool>());
}

}  // namespace
