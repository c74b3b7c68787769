/*
 * Draws small UI scenes and checks the pixels that reach the screen. The fixture sets up a tiny
 * screen with an overlay canvas; a test adds graphics, runs World::Current().Step() to lay out and
 * render a frame, then reads pixels back. Changes to a graphic show only after another step, so
 * each new state is stepped before it is probed. Text tests reduce the screen to ink counts or a
 * cropped character picture, so that drawings can be compared without stored reference images.
 * Other tests cover batching, masks, cameras, canvas scaling and reading the screen from a
 * routine.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/assets/AssetDecoder.h"
#include "engine/assets/TextureSettings.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Routine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/MeshGraphic.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/VertexHelper.h"
#include "engine/uirender/TextDrawer.h"
#include "engine/uirender/UIRenderer.h"
#include "tests/engine/render/PixelProbe.h"
#include "tests/engine/text/TextFixture.h"

using namespace Engine;
using Testing::Near;
using Testing::Picture;
using Testing::PixelAt;

namespace {

const Color kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1), kBlue(0, 0, 1, 1), kBlack(0, 0, 0, 1);

// A 32 x 32 screen with an overlay canvas; UI rectangles are placed in screen pixels.
class UIRender : public testing::Test {
 protected:
  // The screen gets its size before the canvas exists, and the renderer is installed before a test
  // runs its first step. Tests that resize the screen later run a step before placing anything.
  void SetUp() override {
    Screen::SetSize(32, 32);
    UIRenderer::Install();
    canvasObject = UIRect::CreateObject("Canvas");
    canvas = canvasObject->AddComponent<Canvas>();
  }

  UIRect* CanvasRect() const { return static_cast<UIRect*>(canvasObject->GetTransform()); }

  // A UI object covering screen pixels (from the bottom left) under a parent placed the same way.
  SceneObject* Place(const std::string& name, Rect screen, Transform* parent = nullptr) {
    // No parent means the canvas, whose corner is the screen's corner, so the origin below stays
    // zero for it.
    parent = parent ? parent : CanvasRect();
    SceneObject* o = UIRect::CreateObject(name, parent);
    auto* r = static_cast<UIRect*>(o->GetTransform());
    Vector2 origin;
    // Under another parent the wanted position is made relative to that parent's lower-left
    // corner. Content wanted at (0, 0) under a viewport at (8, 8) gets the anchored position (-8,
    // -8).
    if (parent != CanvasRect()) {
      Vector3 corners[4];
      static_cast<UIRect*>(parent)->GetWorldCorners(corners);
      origin = corners[0].xy();
    }
    // With both anchors and the pivot at the lower-left corner, sizeDelta is the size itself and
    // anchoredPosition is the distance from the parent's corner.
    r->SetAnchorMin({0, 0});
    r->SetAnchorMax({0, 0});
    r->SetPivot({0, 0});
    r->SetSizeDelta(screen.size());
    r->SetAnchoredPosition(screen.min() - origin);
    return o;
  }
  Image* Box(const std::string& name, Rect screen, Color c, Transform* parent = nullptr) {
    auto* image = Place(name, screen, parent)->AddComponent<Image>();
    image->SetColor(c);
    return image;
  }

  // This function shares its name with Engine::Screen. Inside the fixture and its tests, Screen(x,
  // y) reads a pixel, while Screen::SetSize still finds the class, because a name before :: is
  // looked up only among types and namespaces.
  static Color Screen(int x, int y) { return PixelAt(RenderTarget::Screen(), x, y); }

  SceneObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;
};

// A picture as a bundle gives it: PNG bytes decoded with the default sampling (bilinear),
// behind the given settings header when there is one.
std::shared_ptr<Texture2D> Packed(int w, int h, const std::function<Color(int, int)>& at, std::string header = "") {
  Texture2D source(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) source.SetPixel(x, y, at(x, y));
  // The header's bytes go in front of the PNG data; an empty header adds none, and the payload is
  // then a bare PNG.
  std::vector<uint8_t> payload(header.begin(), header.end());
  auto png = source.EncodeToPNG();
  payload.insert(payload.end(), png.begin(), png.end());
  std::string error;
  // The payload is moved into the decoder and must not be used afterwards. The cast below relies
  // on having asked for AssetKind::Texture2D.
  auto asset = AssetDecoder::Decode(AssetKind::Texture2D, "picture", std::move(payload), {}, error);
  EXPECT_TRUE(asset) << error;
  return std::static_pointer_cast<Texture2D>(asset);
}

// Red in the left columns, blue in the right ones: any blue at the left edge came from the far edge.
Color RedLeftBlueRight(int x, int width) { return x < 2 ? kRed : x >= width - 2 ? kBlue : Color::white(); }

// Four texels are stretched over 32 pixels, so the centre of pixel 0 falls at 0.5 * 4 / 32 =
// 0.0625 texels, left of the first texel's centre at 0.5. Bilinear sampling there reaches past the
// edge: clamping gives red again, while repeating mixes in about 0.44 of the blue far column,
// hence the bound of 0.3.
TEST_F(UIRender, MagnifiedPicturesTakeNoColourFromTheFarEdge) {
  auto picture = Packed(4, 4, [](int x, int) { return RedLeftBlueRight(x, 4); });
  EXPECT_EQ(picture->wrapMode, TextureWrapMode::Clamp);
  RawImage* raw = Place("Raw", Rect(0, 0, 32, 32))->AddComponent<RawImage>();
  raw->SetTexture(picture);
  World::Current().Step();
  EXPECT_TRUE(Near(Screen(0, 16), kRed));
  EXPECT_TRUE(Near(Screen(31, 16), kBlue));
  // A picture packed to repeat tiles: its edge blends with the far one.
  auto tiling = Packed(4, 4, [](int x, int) { return RedLeftBlueRight(x, 4); },
                       TextureSettings{TextureWrapMode::Repeat}.Encode());
  EXPECT_EQ(tiling->wrapMode, TextureWrapMode::Repeat);
  raw->SetTexture(tiling);
  World::Current().Step();
  EXPECT_GT(Screen(0, 16).b, 0.3f);
}

TEST_F(UIRender, NineSlicedPicturesScaledUpKeepTheirEdgesClean) {
  auto frame = Packed(8, 8, [](int x, int) { return RedLeftBlueRight(x, 8); });
  auto sprite = Sprite::Create(frame, Rect(0, 0, 8, 8));
  sprite->SetBorder({2, 2, 2, 2});
  Image* sliced = Box("Sliced", Rect(0, 0, 8, 8), Color::white());
  sliced->SetSprite(sprite);
  sliced->SetImageType(Image::Type::Sliced);
  for (float scale : {2.0f, 3.0f}) {
    SCOPED_TRACE(scale);
    canvas->SetScaleFactor(scale);
    // The last pixel column the box covers: 8 units at scale 2 are 16 pixels, so 15; at scale 3 it
    // is 23.
    int right = static_cast<int>(8 * scale) - 1;
    World::Current().Step();
    EXPECT_TRUE(Near(Screen(0, 4), kRed));
    EXPECT_TRUE(Near(Screen(right, 4), kBlue));
  }
}

TEST_F(UIRender, LaterSiblingsDrawOnTopAndAlphaBlends) {
  Box("Back", Rect(0, 0, 20, 20), kRed);
  Box("Front", Rect(10, 10, 20, 20), kGreen);
  // Half-transparent blue over the black background gives 0.5 blue. The wider tolerance below
  // allows for rounding in the blend.
  Box("Glass", Rect(0, 24, 8, 8), Color(0, 0, 1, 0.5f));
  World::Current().Step();
  EXPECT_TRUE(Near(Screen(5, 5), kRed));
  // Pixel (15, 15) lies in both boxes, so green here proves the drawing order.
  EXPECT_TRUE(Near(Screen(15, 15), kGreen));
  EXPECT_TRUE(Near(Screen(31, 2), kBlack));
  EXPECT_TRUE(Near(Screen(4, 28), Color(0, 0, 0.5f, 1), 0.03f));
}

TEST_F(UIRender, GraphicsSharingMaterialAndTextureDrawInOneCall) {
  auto sheet = Picture(4, 4, [](int x, int) { return x < 2 ? kRed : kGreen; });
  for (int i = 0; i < 8; ++i) {
    auto* image = Box("Item" + std::to_string(i), Rect(i * 4.0f, 0, 4, 4), Color::white());
    // Each item has its own Sprite, but all of them cut from one sheet: even items take the red
    // half, odd ones the green. Sharing the texture is what lets the eight become one draw call.
    image->SetSprite(Sprite::Create(sheet, Rect(i % 2 ? 2.0f : 0.0f, 0, 2, 4)));
  }
  World::Current().Step();
  EXPECT_EQ(FrameRenderer::LastFrameDrawCalls(), 1u);
  EXPECT_TRUE(Near(Screen(1, 1), kRed));
  EXPECT_TRUE(Near(Screen(5, 1), kGreen));
  // A graphic of another texture between them splits the run.
  Box("Plain", Rect(0, 8, 4, 4), kBlue);
  // This goes back to the sheet after a graphic without a sprite. The runs are the eight items,
  // Plain, and After: three calls, since Plain comes between in drawing order.
  Box("After", Rect(4, 8, 4, 4), kBlue)->SetSprite(Sprite::Create(sheet, Rect(0, 0, 4, 4)));
  World::Current().Step();
  EXPECT_EQ(FrameRenderer::LastFrameDrawCalls(), 3u);
}

TEST_F(UIRender, NineSlicingKeepsTheBordersAndStretchesTheMiddle) {
  // An 8 x 8 picture: a 2-pixel red frame around green.
  auto frame = Picture(8, 8, [](int x, int y) { return x < 2 || y < 2 || x > 5 || y > 5 ? kRed : kGreen; });
  auto sprite = Sprite::Create(frame, Rect(0, 0, 8, 8));
  sprite->SetBorder({2, 2, 2, 2});
  // The width grows from 8 to 24, but the borders stay 2 pixels, so the green middle covers
  // columns 2 to 21 and rows 2 to 13. Plain stretching would map pixel 3 to 3.5 * 8 / 24 = 1.17,
  // still in the red frame.
  Image* sliced = Box("Sliced", Rect(0, 0, 24, 16), Color::white());
  sliced->SetSprite(sprite);
  sliced->SetImageType(Image::Type::Sliced);
  World::Current().Step();
  EXPECT_TRUE(Near(Screen(1, 8), kRed));    // left border stays 2 pixels wide
  EXPECT_TRUE(Near(Screen(3, 8), kGreen));  // simple stretching would give red here
  EXPECT_TRUE(Near(Screen(21, 8), kGreen));
  EXPECT_TRUE(Near(Screen(22, 8), kRed));
  EXPECT_TRUE(Near(Screen(12, 13), kGreen));
  EXPECT_TRUE(Near(Screen(12, 14), kRed));
  // Without its centre the image draws just the border, so the black background shows through the
  // middle.
  sliced->SetFillCenter(false);
  World::Current().Step();
  EXPECT_TRUE(Near(Screen(12, 8), kBlack));
  EXPECT_TRUE(Near(Screen(1, 8), kRed));
}

TEST_F(UIRender, AMaskShowsWhatIsBelowItOnlyInsideItsShape) {
  Image* maskImage = Box("Viewport", Rect(8, 8, 16, 16), Color(0.2f, 0.2f, 0.2f, 1));
  Mask* mask = maskImage->GetSceneObject()->AddComponent<Mask>();
  // The content covers the whole screen although its parent is only 16 x 16, so whatever is
  // missing from the picture was cut by the mask and not by the content's own size.
  Box("Content", Rect(0, 0, 32, 32), kRed, maskImage->GetTransform());
  Box("Sibling", Rect(0, 0, 4, 4), kGreen);
  World::Current().Step();
  EXPECT_TRUE(Near(Screen(16, 16), kRed));
  EXPECT_TRUE(Near(Screen(4, 16), kBlack));  // content outside the mask is cut
  EXPECT_TRUE(Near(Screen(2, 2), kGreen));   // a later sibling is not clipped
  // Hiding the mask's own graphic must not stop it from clipping. Inner is visible only where it
  // overlaps the viewport, from 8 to 12, so (10, 10) is blue and (6, 6) stays black, while (20,
  // 20) still shows the older content.
  mask->SetShowMaskGraphic(false);
  Box("Inner", Rect(0, 0, 12, 12), kBlue, maskImage->GetTransform());  // on top of content
  World::Current().Step();
  EXPECT_TRUE(Near(Screen(10, 10), kBlue));
  EXPECT_TRUE(Near(Screen(6, 6), kBlack));
  EXPECT_TRUE(Near(Screen(20, 20), kRed));
}

TEST_F(UIRender, ARectangleMaskClipsWithoutAGraphic) {
  // The clipping object has no graphic of its own; its rectangle alone, the left half of the
  // screen, sets the limit.
  SceneObject* clip = Place("Clip", Rect(0, 0, 16, 32));
  clip->AddComponent<RectMask2D>();
  Box("Wide", Rect(0, 0, 32, 32), kGreen, clip->GetTransform());
  World::Current().Step();
  EXPECT_TRUE(Near(Screen(8, 16), kGreen));
  EXPECT_TRUE(Near(Screen(24, 16), kBlack));
}

TEST_F(UIRender, ARawImageShowsARenderTextureACameraDrawsInto) {
  auto target = std::make_shared<RenderTexture>(8, 8, 24);
  SceneObject* eye = SceneObject::Create("Eye");
  auto* camera = eye->AddComponent<Camera>();
  camera->SetTargetTexture(target);
  // Nothing else is in the camera's view, so its background colour fills the target. A single step
  // must show it on screen, which means the camera has drawn before the canvas samples the
  // texture.
  camera->SetBackgroundColor(kBlue);
  camera->SetDepth(-1);
  RawImage* raw = Place("Raw", Rect(0, 0, 32, 32))->AddComponent<RawImage>();
  raw->SetTexture(target);
  World::Current().Step();
  EXPECT_TRUE(Near(Screen(16, 16), kBlue));
  // The UV rectangle picks part of the texture.
  auto picture = Picture(2, 1, [](int x, int) { return x ? kGreen : kRed; });
  raw->SetTexture(picture);
  // In UV units this is the right half, the green texel. With the full texture, pixel column 2
  // would be red.
  raw->SetUVRect(Rect(0.5f, 0, 0.5f, 1));
  World::Current().Step();
  EXPECT_TRUE(Near(Screen(2, 16), kGreen));
}

TEST_F(UIRender, MeshBuiltGraphicsDrawTheirTriangles) {
  class Triangle : public MeshGraphic {
   protected:
    // Vertices are relative to the pivot, which Place puts at the lower-left corner, so here they
    // equal screen pixels. The slanted edge runs from (32, 0) to (0, 32): (4, 4) lies below it and
    // (28, 28) beyond.
    void OnPopulateMesh(VertexHelper& vh) override {
      vh.AddVert({0, 0, 0}, Color32(255, 0, 0, 255));
      vh.AddVert({32, 0, 0}, Color32(255, 0, 0, 255));
      vh.AddVert({0, 32, 0}, Color32(255, 0, 0, 255));
      vh.AddTriangle(0, 1, 2);
    }
  };
  Place("Tri", Rect(0, 0, 32, 32))->AddComponent<Triangle>();
  World::Current().Step();
  EXPECT_TRUE(Near(Screen(4, 4), kRed));
  EXPECT_TRUE(Near(Screen(28, 28), kBlack));
}

// Inked pixels of the screen inside and outside a rectangle.
std::pair<int, int> Ink(Rect inside) {
  // Only the red byte of each pixel is tested, so text in pure green counts as no ink. A pixel
  // belongs to the rectangle when its centre does, hence the added 0.5.
  RenderTarget& screen = RenderTarget::Screen();
  auto rgba = screen.ReadRGBA(0, 0, screen.width(), screen.height());
  int in = 0, out = 0;
  for (int y = 0; y < screen.height(); ++y)
    for (int x = 0; x < screen.width(); ++x)
      if (rgba[(static_cast<size_t>(y) * screen.width() + x) * 4] > 64)
        (inside.Contains(Vector2{x + 0.5f, y + 0.5f}) ? in : out)++;
  return {in, out};
}

TEST_F(UIRender, TextDrawsInkInsideItsRectangleAndIsShaped) {
  Screen::SetSize(96, 32);
  World::Current().Step();  // the canvas takes the new size
  Text* label = Place("Label", Rect(8, 4, 80, 24))->AddComponent<Text>();
  label->SetText("ffi");
  label->SetFontSize(20);
  label->SetColor(kRed);
  World::Current().Step();
  auto [in, out] = Ink(Rect(8, 4, 80, 24));
  EXPECT_GT(in, 20);
  EXPECT_EQ(out, 0);
  // HarfBuzz joins the three letters into one ligature glyph.
  EXPECT_EQ(TextDrawer::Layout(*label, label->GetUIRect()->GetRect()).glyphCount, 1);
  // A steady frame rasterises nothing.
  uint64_t rasterised = TextDrawer::Atlas().glyphsRasterized();
  // Neither text nor size has changed since the last step, so the glyphs must come from the atlas
  // and the counter must stand still.
  World::Current().Step();
  EXPECT_EQ(TextDrawer::Atlas().glyphsRasterized(), rasterised);
  // The colour is the graphic's.
  label->SetColor(kGreen);
  World::Current().Step();
  EXPECT_EQ(Ink(Rect(8, 4, 80, 24)).first, 0);  // no red left
}

// The red ink of the screen as text rows (one character a pixel), cut to its bounding box: two
// drawings of the same glyphs at other places give the same picture.
std::string InkPicture() {
  RenderTarget& screen = RenderTarget::Screen();
  auto rgba = screen.ReadRGBA(0, 0, screen.width(), screen.height());
  // The box starts inverted, so the first inked pixel sets all four sides. With no ink at all, the
  // loops that build the picture do not run and the result is an empty string.
  int x0 = screen.width(), y0 = screen.height(), x1 = -1, y1 = -1;
  auto inked = [&](int x, int y) { return rgba[(static_cast<size_t>(y) * screen.width() + x) * 4] > 96; };
  for (int y = 0; y < screen.height(); ++y)
    for (int x = 0; x < screen.width(); ++x)
      if (inked(x, y)) x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  std::string picture;
  // Rows are written from the top one down, because y counts from the bottom, so the picture reads
  // upright in a failure message.
  for (int y = y1; y >= y0; --y) {
    for (int x = x0; x <= x1; ++x) picture += inked(x, y) ? '#' : '.';
    picture += '\n';
  }
  return picture;
}

std::shared_ptr<Font> FontFile(const char* path, std::vector<std::shared_ptr<Font>> fallbacks = {}) {
  return std::make_shared<Font>(path, TextTest::FontBytes(path), std::move(fallbacks));
}

TEST_F(UIRender, AFontsFallbackDrawsTheCharactersItLacks) {
  Screen::SetSize(40, 40);
  World::Current().Step();
  Text* label = Place("Label", Rect(4, 4, 32, 32))->AddComponent<Text>();
  label->SetText("\xE6\xBC\xA2");  // 漢
  label->SetFontSize(24);
  label->SetColor(kRed);
  label->SetVerticalOverflow(VerticalWrapMode::Overflow);  // each font has its own line height
  // Only the font changes between calls; text, size and colour stay, so any difference between the
  // pictures comes from the font.
  auto draw = [&](std::shared_ptr<Font> font) {
    label->SetFont(std::move(font));
    World::Current().Step();
    return InkPicture();
  };
  const std::string box = draw(FontFile(FontFace::kDefaultPath));
  const std::string cjk = draw(FontFile(TextTest::kCjkFontPath));
  const std::string chained = draw(FontFile(FontFace::kDefaultPath, {FontFile(TextTest::kCjkFontPath)}));
  EXPECT_EQ(chained, cjk) << "the fallback's glyph:\n" << chained;
  EXPECT_NE(chained, box) << "not DejaVu's missing-glyph box";
  // Two blank pictures would also be equal, so this demands that a glyph was really drawn.
  EXPECT_GT(std::count(chained.begin(), chained.end(), '#'), 60);
}

TEST_F(UIRender, MixedDirectionTextDrawsInVisualOrder) {
  Screen::SetSize(128, 24);
  World::Current().Step();
  Text* label = Place("Label", Rect(0, 0, 128, 24))->AddComponent<Text>();
  label->SetFontSize(16);
  label->SetColor(kRed);
  auto draw = [&](const std::string& text) {
    label->SetText(text);
    World::Current().Step();
    return InkPicture();
  };
  // Beside each, its visual order forced left to right (LRO ... PDF).
  const std::pair<const char*, const char*> cases[] = {
      {"\xD7\x90\xD7\x91 13 \xD7\x92\xD7\x93", "\xD7\x93\xD7\x92 13 \xD7\x91\xD7\x90"},
      {"\xD7\x90\xD7\x91 abc \xD7\x92\xD7\x93", "\xD7\x93\xD7\x92 abc \xD7\x91\xD7\x90"},
  };
  for (const auto& [text, visual] : cases)
    EXPECT_EQ(draw(text), draw(std::string("\xE2\x80\xAD") + visual + "\xE2\x80\xAC")) << text;
  // Within right-to-left text a number still reads left to right. Forcing the digits to 31 must
  // therefore give another picture, which also shows that the comparison can tell digit order
  // apart.
  EXPECT_NE(draw(cases[0].first), draw("\xE2\x80\xAD\xD7\x93\xD7\x92 31 \xD7\x91\xD7\x90\xE2\x80\xAC"));
}

TEST_F(UIRender, BestFitShowsALongWordOnOneLine) {
  Screen::SetSize(96, 32);
  World::Current().Step();
  const Rect button(4, 4, 60, 24);
  Text* label = Place("Label", button)->AddComponent<Text>();
  label->SetText("Bildschirmfoto");
  label->SetColor(kRed);
  label->SetResizeTextForBestFit(true);
  label->SetResizeTextMinSize(6);
  label->SetResizeTextMaxSize(30);
  World::Current().Step();
  // Taken before the label is changed below; it is the reference for the fixed-size drawing.
  const std::string fitted = InkPicture();
  EXPECT_EQ(Ink(button).second, 0) << "all ink inside the rectangle";
  const int size = TextDrawer::Layout(*label, label->GetUIRect()->GetRect()).fontSize;
  // A size above the minimum shows that the fit found room and did not just stop at its lower
  // limit.
  EXPECT_GT(size, 6);

  // The same word at that size without wrapping: the same single line.
  label->SetResizeTextForBestFit(false);
  label->SetFontSize(size);
  // With overflow allowed the word cannot wrap, so a fitted drawing that had broken it over two
  // lines would differ.
  label->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
  World::Current().Step();
  EXPECT_EQ(fitted, InkPicture());
}

TEST_F(UIRender, AScreenSpaceCameraCanvasIsDrawnInItsCamerasTurn) {
  // The fixture's overlay canvas is switched off, so that only the canvas made here can draw.
  canvasObject->SetActive(false);
  SceneObject* eye = SceneObject::Create("Eye");
  auto* camera = eye->AddComponent<Camera>();
  camera->SetBackgroundColor(kBlue);
  SceneObject* ui = UIRect::CreateObject("CameraCanvas");
  auto* c = ui->AddComponent<Canvas>();
  c->SetWorldCamera(camera);
  c->SetRenderMode(Canvas::RenderMode::ScreenSpaceCamera);
  // Two pixels a unit make the 8-unit box 16 pixels wide, from 8 to 24 around the centre: column 9
  // is inside it and column 6 outside.
  c->SetScaleFactor(2);
  SceneObject* box = UIRect::CreateObject("Box", ui->GetTransform());
  static_cast<UIRect*>(box->GetTransform())->SetSizeDelta({8, 8});  // 16 x 16 pixels at the centre
  box->AddComponent<Image>()->SetColor(kGreen);
  World::Current().Step();
  EXPECT_TRUE(Near(Screen(16, 16), kGreen));
  EXPECT_TRUE(Near(Screen(9, 16), kGreen));
  EXPECT_TRUE(Near(Screen(6, 16), kBlue));
  // Without its camera it is an overlay.
  camera->SetEnabled(false);
  World::Current().Step();
  EXPECT_TRUE(Near(Screen(16, 16), kGreen));
  EXPECT_TRUE(Near(Screen(6, 16), kBlack));
}

TEST_F(UIRender, AWorldSpaceCanvasIsDrawnByCamerasThatSeeItsLayer) {
  canvasObject->SetActive(false);
  SceneObject* eye = SceneObject::Create("Eye");
  eye->GetTransform()->SetPosition({0, 0, -10});
  auto* camera = eye->AddComponent<Camera>();
  camera->SetOrthographic(true);
  // The size is half the view's height, so on the square screen the camera sees -1 to 1 on both
  // axes. The canvas, 1 wide and centred at x = -0.5, covers -1 to 0, which is pixel columns 0 to
  // 15.
  camera->SetOrthographicSize(1);
  camera->SetBackgroundColor(kBlack);
  SceneObject* ui = UIRect::CreateObject("WorldCanvas");
  ui->SetLayer(5);
  auto* c = ui->AddComponent<Canvas>();
  c->SetRenderMode(Canvas::RenderMode::WorldSpace);
  auto* rect = static_cast<UIRect*>(ui->GetTransform());
  rect->SetSizeDelta({1, 2});  // the left half of the view
  rect->SetPosition({-0.5f, 0, 0});
  ui->AddComponent<Image>()->SetColor(kRed);
  World::Current().Step();
  EXPECT_TRUE(Near(Screen(8, 16), kRed));
  EXPECT_TRUE(Near(Screen(24, 16), kBlack));
  // Clears only bit 5, the canvas's layer, so the camera still draws its background but skips the
  // canvas.
  camera->SetCullingMask(~(1 << 5));
  World::Current().Step();
  EXPECT_TRUE(Near(Screen(8, 16), kBlack));
}

TEST_F(UIRender, TheScalerFitsAReferenceResolutionToTheScreen) {
  auto* scaler = canvasObject->AddComponent<CanvasScaler>();
  scaler->SetScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
  // The screen is 32 x 32, so both axes give a factor of 32 / 16 = 2. The box, 8 units wide, then
  // ends at pixel 16, between the two columns probed below.
  scaler->SetReferenceResolution({16, 16});
  Box("Half", Rect(0, 0, 8, 16), kGreen);  // placed in reference units: half the canvas
  World::Current().Step();
  EXPECT_FLOAT_EQ(canvas->GetScaleFactor(), 2);
  EXPECT_TRUE(Near(Screen(12, 16), kGreen));
  EXPECT_TRUE(Near(Screen(20, 16), kBlack));
}

// Start launches the routine, which waits for the end of the frame before it captures the screen.
// The stored colour starts out transparent, so a routine that had not resumed in time would fail
// the comparison with opaque green.
class PictureReader : public Behaviour {
 public:
  static constexpr std::string_view TypeName = "PictureReader";
  void Start() override { StartRoutine(Read()); }
  Routine Read() {
    co_await EndOfFrame{};
    seen = Graphics::CaptureScreen()->GetPixel(16, 16);
  }
  Color seen = Color::clear();
};

TEST_F(UIRender, AnEndOfFrameRoutineReadsTheFinishedPicture) {
  Box("All", Rect(0, 0, 32, 32), kGreen);
  auto* reader = SceneObject::Create("Reader")->AddComponent<PictureReader>();
  // One step has to cover it all: starting the component, drawing the box and resuming the routine
  // after the drawing.
  World::Current().Step();
  EXPECT_TRUE(Near(reader->seen, kGreen));
}

}  // namespace
