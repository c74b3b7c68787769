/*
 * Renders small scenes and checks single pixels read back from the result: clearing, culling,
 * drawing order, batching, matrix overrides, image effects and projectors. Helpers build the
 * cameras, quads and sprites; one test draws whole frames to the screen through World::Step, and
 * the others render on request into the fixture's 8 x 8 target. The usual view of 2 x 2 units
 * gives 4 pixels a unit, so world x falls at column (x + 1) * 4. Renders within a test share the
 * target, so an earlier picture can show through a later one.
 */
#include <gtest/gtest.h>

#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/GlDraw.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageEffect.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Projector.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "tests/engine/render/PixelProbe.h"

using namespace Engine;
using Testing::Near;
using Testing::PixelAt;

namespace {

const Color kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1), kBlue(0, 0, 1, 1);

// An orthographic camera at z = -10 seeing 2 x 2 world units, into an 8 x 8 target.
Camera* MakeCamera(const char* name, std::shared_ptr<RenderTextureDescription> target, Color background) {
  SceneObject* o = SceneObject::Create(name);
  o->GetTransform()->SetPosition({0, 0, -10});
  auto* camera = o->AddComponent<Camera>();
  camera->SetOrthographic(true);
  // The size is half the height of the view: 1 gives y from -1 to 1, and a square target makes the
  // width the same.
  camera->SetOrthographicSize(1);
  camera->SetBackgroundColor(background);
  // With a null target the camera draws to the screen.
  camera->SetTargetTexture(std::move(target));
  return camera;
}

// An unlit shader keeps lighting out of the result, so a pixel can be compared directly with the
// material's colour.
std::shared_ptr<Material> Flat(Color c, const char* shader = "Unlit/Color") {
  auto m = std::make_shared<Material>("flat", shader);
  m->SetColor(c);
  return m;
}

// A quad of the given size at a position, drawn with a material.
MeshRenderer* MakeQuad(const char* name, Vector3 at, float size, std::shared_ptr<Material> material, int layer = 0) {
  SceneObject* o = SceneObject::Create(name);
  o->SetLayer(layer);
  o->GetTransform()->SetPosition(at);
  o->GetTransform()->SetLocalScale({size, size, 1});
  o->AddComponent<MeshFilter>()->SetBuiltInMesh("Quad");
  auto* r = o->AddComponent<MeshRenderer>();
  r->SetMaterial(std::move(material));
  return r;
}

// Four pixels at 4 pixels a unit make the sprite one unit wide, and the 0.5 pivot centres it on
// its object's position.
std::shared_ptr<Sprite> SolidSprite(Color c) {
  auto t = std::make_shared<Texture2D>(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) t->SetPixel(x, y, c);
  t->Apply();
  return Sprite::Create(t, Rect(0, 0, 4, 4), {0.5f, 0.5f}, 4);  // one world unit
}

class CameraRender : public testing::Test {
 protected:
  std::shared_ptr<RenderTexture> target = std::make_shared<RenderTexture>(8, 8, 24);
  Color At(int x, int y) { return PixelAt(RenderTarget::Of(*target), x, y); }
};

TEST_F(CameraRender, ClearFlagsSetWhatIsLeftOfThePictureBefore) {
  Camera* camera = MakeCamera("Camera", target, kBlue);
  camera->Render();
  EXPECT_TRUE(Near(At(4, 4), Color(0, 0, 1, 1)));
  struct Case {
    CameraClearFlags flags;
    Color background;
    Color expected;
  };
  // The cases depend on their order, as each starts from the picture the last one left. The first
  // leaves green, so Depth and Nothing must still show green in spite of their red background;
  // Skybox then clears to red.
  const Case cases[] = {
      {CameraClearFlags::SolidColor, kGreen, kGreen},
      {CameraClearFlags::Depth, kRed, kGreen},    // colour kept
      {CameraClearFlags::Nothing, kRed, kGreen},  // colour kept
      {CameraClearFlags::Skybox, kRed, kRed},     // no sky: the background colour
  };
  for (const auto& c : cases) {
    camera->SetClearFlags(c.flags);
    camera->SetBackgroundColor(c.background);
    camera->Render();
    EXPECT_TRUE(Near(At(2, 5), c.expected)) << static_cast<int>(c.flags);
  }
}

TEST_F(CameraRender, TheCullingMaskLeavesOutLayersItDoesNotHold) {
  Camera* camera = MakeCamera("Camera", target, Color::black());
  // One-unit quads centred at -0.5 and 0.5 fill columns 0 to 3 and 4 to 7, so the probes at 2 and
  // 6 lie well inside them.
  MakeQuad("Left", {-0.5f, 0, 0}, 1, Flat(kRed), 0);
  MakeQuad("Right", {0.5f, 0, 0}, 1, Flat(kGreen), 8);
  camera->Render();
  EXPECT_TRUE(Near(At(2, 4), kRed));
  EXPECT_TRUE(Near(At(6, 4), kGreen));
  // The mask has one bit per layer, while SetLayer takes the layer's number: 1 << 8 keeps the
  // right quad on layer 8 and drops the left one on layer 0.
  camera->SetCullingMask(1 << 8);
  camera->Render();
  EXPECT_TRUE(Near(At(2, 4), Color::black()));
  EXPECT_TRUE(Near(At(6, 4), kGreen));
}

TEST_F(CameraRender, CamerasDrawInDepthOrderAndTheViewportRectLimitsTheClear) {
  Screen::SetSize(8, 8);
  // No camera is rendered by hand in this test; with the frame renderer enabled, Step draws them
  // to the screen.
  FrameRenderer::Enable();
  Camera* back = MakeCamera("Back", nullptr, kRed);
  Camera* front = MakeCamera("Front", nullptr, kGreen);
  // The rect is in fractions of the screen: x from 0.5 with width 0.5 is columns 4 to 7, so the
  // green clear leaves column 1 red.
  front->SetRect(Rect(0.5f, 0, 0.5f, 1));
  back->SetDepth(0);
  front->SetDepth(1);
  World::Current().Step();
  RenderTarget& screen = RenderTarget::Screen();
  EXPECT_TRUE(Near(PixelAt(screen, 1, 4), kRed));
  EXPECT_TRUE(Near(PixelAt(screen, 6, 4), kGreen));
  // Swapped depths: the full-screen camera now covers the other.
  back->SetDepth(2);
  World::Current().Step();
  EXPECT_TRUE(Near(PixelAt(screen, 6, 4), kRed));
}

TEST_F(CameraRender, OpaqueObjectsHideWhatIsBehindThemWhateverTheOrder) {
  Camera* camera = MakeCamera("Camera", target, Color::black());
  camera->SetOrthographic(false);
  // At 60 degrees the half height seen is distance * tan(30°). For the near quad, 10 away, that is
  // about 5.8 against its half size of 3, so it covers only the middle. For the far one, 15 away,
  // it is about 8.7 against 10, so it fills the view and shows in the corner.
  camera->SetFieldOfView(60);
  MakeQuad("Near", {0, 0, 0}, 6, Flat(kRed));
  // Made after the near quad, so painting in creation order without a depth test would turn the
  // middle green.
  MakeQuad("Far", {0, 0, 5}, 20, Flat(kGreen));
  camera->Render();
  EXPECT_TRUE(Near(At(4, 4), kRed));
  EXPECT_TRUE(Near(At(0, 0), kGreen));
}

TEST_F(CameraRender, SpritesDrawBySortingOrderThenBackToFront) {
  Camera* camera = MakeCamera("Camera", target, Color::black());
  auto make = [](const char* name, Color c, float z, int order) {
    SceneObject* o = SceneObject::Create(name);
    o->GetTransform()->SetPosition({0, 0, z});
    auto* s = o->AddComponent<SpriteRenderer>();
    s->SetSprite(SolidSprite(c));
    s->SetSortingOrder(order);
    return s;
  };
  // With equal sorting orders the larger z, farther from the camera at z = -10, is drawn first and
  // the nearer green covers it.
  make("Far", kRed, 1, 0);
  SpriteRenderer* nearer = make("Near", kGreen, 0, 0);
  camera->Render();
  EXPECT_TRUE(Near(At(4, 4), kGreen));
  // The sorting order outranks depth: at -1 the nearer sprite is drawn first and the farther red
  // one ends on top.
  nearer->SetSortingOrder(-1);
  camera->Render();
  EXPECT_TRUE(Near(At(4, 4), kRed));
  // A half-transparent colour blends over what is below.
  nearer->SetSortingOrder(1);
  nearer->SetColor(Color(0, 1, 0, 0.5f));
  camera->Render();
  EXPECT_TRUE(Near(At(4, 4), Color(0.5f, 0.5f, 0, 1), 0.03f));
}

// Tinted sprites of one picture join one draw, after a batch of another picture, whether they
// were made in drawing order or not; one with nothing to draw in between leaves nothing behind.
TEST_F(CameraRender, SpritesOfOnePictureDrawAsOneCallInTheirSortedOrder) {
  Camera* camera = MakeCamera("Camera", target, Color::black());
  std::shared_ptr<Sprite> white = SolidSprite(Color::white());
  auto make = [&](float x, float z, Color c, std::shared_ptr<Sprite> sprite) {
    SceneObject* o = SceneObject::Create("s");
    o->GetTransform()->SetPosition({x, 0, z});
    // Each sprite becomes 2 pixels wide and the full height, so centres at -0.75, -0.25, 0.25 and
    // 0.75 fill columns 0-1, 2-3, 4-5 and 6-7.
    o->GetTransform()->SetLocalScale({0.5f, 2, 1});
    auto* s = o->AddComponent<SpriteRenderer>();
    s->SetSprite(std::move(sprite));
    s->SetColor(c);
    s->SetSortingOrder(1);
    return s;
  };
  // Left quarter: another picture, drawn first (sorting order 0).
  make(-0.75f, 0, Color::white(), SolidSprite(kBlue))->SetSortingOrder(0);
  make(-0.25f, 2, kRed, white);
  make(0, 0, Color::white(), nullptr);
  make(0.25f, 1, kRed, white);
  SpriteRenderer* halfGreen = make(0.25f, 0, Color(0, 1, 0, 0.5f), white);
  make(0.75f, 0, kGreen, white);
  struct Frame {
    const char* what;
    float halfGreenZ;
    Color underIt;
  };
  // At z 0 the half green lies in front of the red at z 1 and blends to (0.5, 0.5, 0). At z 3 it
  // is drawn before the red, which is opaque and hides it.
  for (const Frame& frame :
       {Frame{"made back to front", 0, Color(0.5f, 0.5f, 0, 1)}, Frame{"moved behind the red one", 3, kRed}}) {
    SCOPED_TRACE(frame.what);
    halfGreen->GetTransform()->SetPosition({0.25f, 0, frame.halfGreenZ});
    // Only the difference of the counter matters: one draw for the blue picture and one for the
    // four sprites sharing the white picture.
    uint64_t before = GlDraw::Count();
    camera->Render();
    EXPECT_EQ(GlDraw::Count() - before, 2u);
    EXPECT_TRUE(Near(At(1, 4), kBlue));
    EXPECT_TRUE(Near(At(3, 4), kRed));
    EXPECT_TRUE(Near(At(5, 4), frame.underIt, 0.03f));
    EXPECT_TRUE(Near(At(7, 4), kGreen));
  }
}

TEST_F(CameraRender, AReplacementShaderDrawsEveryObject) {
  Camera* camera = MakeCamera("Camera", target, Color::black());
  auto textured = std::make_shared<Material>("t", "Unlit/Texture");
  textured->SetColor(kBlue);
  MakeQuad("Quad", {0, 0, 0}, 2, textured);
  // The shader given here replaces the material's own, but the colour still comes from the
  // material, so the quad is blue.
  camera->RenderWithShader("Unlit/Color");
  EXPECT_TRUE(Near(At(4, 4), kBlue));
  EXPECT_EQ(camera->GetReplacementShader(), "");
}

TEST_F(CameraRender, WorldToCameraAndProjectionCanBeOverriddenAndReset) {
  Camera* camera = MakeCamera("Camera", target, Color::black());
  MakeQuad("Right", {0.5f, 0, 0}, 1, Flat(kGreen));
  Matrix4x4 own = camera->GetWorldToCameraMatrix();
  // Looking from further right moves the quad to the left half.
  Matrix4x4 shifted = own;
  // Element (0, 3) is the x translation. One unit less is 4 pixels to the left, which takes the
  // quad from columns 4-7 to 0-3.
  shifted(0, 3) -= 1;
  camera->SetWorldToCameraMatrix(shifted);
  camera->Render();
  EXPECT_TRUE(Near(At(3, 4), kGreen));
  EXPECT_TRUE(Near(At(6, 4), Color::black()));
  camera->ResetWorldToCameraMatrix();
  EXPECT_EQ(camera->GetWorldToCameraMatrix(), own);
  // Eight units across 8 pixels leave 1 pixel a unit, so the quad from x 0 to 1 shrinks into
  // column 4 and column 6 shows the background.
  camera->SetProjectionMatrix(Matrix4x4::Ortho(-4, 4, -4, 4, 0.1f, 100));
  camera->Render();
  EXPECT_TRUE(Near(At(6, 4), Color::black()));
  camera->ResetProjectionMatrix();
  camera->Render();
  EXPECT_TRUE(Near(At(6, 4), kGreen));
}

// Inverts the picture, then a second effect keeps only its red channel.
class Invert : public Behaviour, public ImageEffect {
 public:
  static constexpr std::string_view TypeName = "TestInvert";
  void OnRenderImage(const std::shared_ptr<RenderTexture>& source,
                     const std::shared_ptr<RenderTextureDescription>& destination) override {
    order.push_back("invert");
    Texture2D read(source->width, source->height);
    // ReadPixels takes its pixels from the active render texture, so the source has to be made
    // active first.
    RenderTexture::SetActive(source);
    Graphics::ReadPixels(read, Rect(0, 0, static_cast<float>(source->width), static_cast<float>(source->height)), 0, 0);
    for (int y = 0; y < read.height(); ++y)
      for (int x = 0; x < read.width(); ++x) {
        Color c = read.GetPixel(x, y);
        read.SetPixel(x, y, Color(1 - c.r, 1 - c.g, 1 - c.b, 1));
      }
    read.Apply();
    Graphics::Blit(&read, destination);
  }
  // Both effects append to this one list, so it shows their order relative to each other. Being
  // static, it outlives a render and has to be cleared before a run whose order is checked.
  static inline std::vector<std::string> order;
};
class RedOnly : public Behaviour, public ImageEffect {
 public:
  static constexpr std::string_view TypeName = "TestRedOnly";
  void OnRenderImage(const std::shared_ptr<RenderTexture>& source,
                     const std::shared_ptr<RenderTextureDescription>& destination) override {
    Invert::order.push_back("red");
    Material m("red", "Unlit/Texture");
    // The texture is multiplied by this colour, which drops green and blue: magenta (1, 0, 1)
    // becomes (1, 0, 0).
    m.SetColor(Color(1, 0, 0, 1));
    Graphics::Blit(source.get(), destination, &m);
  }
};

TEST_F(CameraRender, ImageEffectsReceiveThePictureInOrderAndWriteTheTarget) {
  Invert::order.clear();
  Camera* camera = MakeCamera("Camera", target, Color(0, 1, 0, 1));
  camera->GetSceneObject()->AddComponent<Invert>();
  auto* red = camera->GetSceneObject()->AddComponent<RedOnly>();
  // With the second effect off, the inverted picture has to reach the target itself: green (0, 1,
  // 0) turns into (1, 0, 1).
  red->SetEnabled(false);
  camera->Render();
  EXPECT_TRUE(Near(At(4, 4), Color(1, 0, 1, 1))) << "invert only";
  red->SetEnabled(true);
  Invert::order.clear();
  camera->Render();
  EXPECT_EQ(Invert::order, (std::vector<std::string>{"invert", "red"}));
  EXPECT_TRUE(Near(At(4, 4), Color(1, 0, 0, 1)));  // green inverted is magenta, red of it is red
  // Disabling the effect again must take it out of the chain at the next render, so the result
  // goes back to magenta.
  red->SetEnabled(false);
  camera->Render();
  EXPECT_TRUE(Near(At(4, 4), Color(1, 0, 1, 1)));
}

TEST_F(CameraRender, AProjectorDarkensWhatLiesInItsFrustumOnly) {
  Camera* camera = MakeCamera("Camera", target, Color::black());
  MakeQuad("Floor", {0, 0, 0}, 2, Flat(Color::white()));
  auto shadow = std::make_shared<Texture2D>(2, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) shadow->SetPixel(x, y, Color(0.5f, 0.5f, 0.5f, 1));
  shadow->Apply();
  auto material = std::make_shared<Material>("shadow", "Projector/Multiply");
  material->SetTexture("_ShadowTex", shadow);
  SceneObject* o = SceneObject::Create("Projector");
  o->GetTransform()->SetPosition({-0.5f, 0, -5});
  auto* projector = o->AddComponent<Projector>();
  projector->SetMaterial(material);
  projector->SetOrthographic(true);
  // Half a unit each way around x = -0.5 covers x from -1 to 0, which is columns 0 to 3. The white
  // floor is halved to 0.5 at column 2 and stays white at column 6.
  projector->SetOrthographicSize(0.5f);
  camera->Render();
  EXPECT_TRUE(Near(At(2, 4), Color(0.5f, 0.5f, 0.5f, 1), 0.03f));
  EXPECT_TRUE(Near(At(6, 4), Color::white()));
  // This mask names the layers to skip. Bit 0 is the floor's layer, MakeQuad's default, so the
  // shadow disappears.
  projector->SetIgnoreLayers(1 << 0);
  camera->Render();
  EXPECT_TRUE(Near(At(2, 4), Color::white()));
}

}  // namespace
