/*
 * Compares screen pixels before and after a single change to a UI, for a table of changes run on
 * two drawing paths. Each row of kCases gives a build step, a change and the looks expected
 * afterwards; the parameterised fixture makes the canvas, draws, applies the change, draws once
 * more and judges the screenshots. The UI struct is the only link between a row's steps: build
 * stores there the objects that change and check pick up later. Besides holding after the change,
 * at least one look must have failed before it, so a row that could not notice a missing redraw
 * fails too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTarget.h"
#include "engine/scene/FieldCodec.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/script/LuaValue.h"
#include "engine/script/ScriptDomain.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "engine/uirender/TextDrawer.h"
#include "engine/uirender/UIRenderer.h"
#include "shell/ui/UIBindings.h"
#include "tests/engine/render/PixelProbe.h"

using namespace Engine;
using Testing::Near;
using Testing::Picture;

// Every kind of change to a canvas's UI shows in the next frame. Each case draws twice (so
// whatever a frame keeps for the next is in place), makes one change, draws again and reads the
// screen back, for an overlay canvas and for one drawn in its camera's turn.
namespace {

const Color kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1), kBlue(0, 0, 1, 1), kBlack(0, 0, 0, 1), kWhite(1, 1, 1, 1);
// Mask graphics use this grey so that a visible mask can be told from both the black background
// and the red content.
const Color kGrey(0.2f, 0.2f, 0.2f, 1);
constexpr int kSize = 32;

std::shared_ptr<Texture2D> Solid(Color c) {
  return Picture(4, 4, [c](int, int) { return c; });
}
std::shared_ptr<Sprite> SpriteOf(std::shared_ptr<Texture2D> t) {
  return Sprite::Create(t, Rect(0, 0, static_cast<float>(t->width()), static_cast<float>(t->height())));
}

// What a case builds and changes.
struct UI {
  SceneObject* canvasObject = nullptr;
  Canvas* canvas = nullptr;
  Camera* camera = nullptr;  // only when the canvases draw in a camera's turn
  Image* image = nullptr;
  Image* other = nullptr;
  RawImage* raw = nullptr;
  Text* text = nullptr;
  Text* otherText = nullptr;
  SceneObject* parent = nullptr;
  std::shared_ptr<Material> material;
  // The atlas generation noted just before the change; ExpectAtlasGrew compares the current one
  // with it.
  uint64_t atlasGeneration = 0;

  UIRect* CanvasRect() const { return static_cast<UIRect*>(canvasObject->GetTransform()); }
  // A root canvas drawn the way the case's path draws them.
  Canvas* MakeCanvas(const char* name) {
    SceneObject* o = UIRect::CreateObject(name);
    auto* c = o->AddComponent<Canvas>();
    if (camera) {
      c->SetRenderMode(Canvas::RenderMode::ScreenSpaceCamera);
      c->SetWorldCamera(camera);
    }
    return c;
  }
};

// A UI object covering a rectangle in pixels from its parent's lower-left corner (the canvas's
// by default).
SceneObject* Place(UI& ui, const char* name, Rect r, Transform* parent = nullptr) {
  SceneObject* o = UIRect::CreateObject(name, parent ? parent : ui.CanvasRect());
  auto* rect = static_cast<UIRect*>(o->GetTransform());
  // With anchors and pivot at the lower-left corner, the anchored position is the rectangle's own
  // corner and the size delta its size, so a row's numbers can be read as pixels. Children add up:
  // a box at (4, 4) in a parent at (8, 8) starts at (12, 12) on screen.
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({0, 0});
  rect->SetPivot({0, 0});
  rect->SetSizeDelta(r.size());
  rect->SetAnchoredPosition(r.min());
  return o;
}
Image* Box(UI& ui, const char* name, Rect r, Color c, Transform* parent = nullptr) {
  auto* image = Place(ui, name, r, parent)->AddComponent<Image>();
  image->SetColor(c);
  return image;
}
Text* Label(UI& ui, const char* name, Rect r, const std::string& text, TextAnchor alignment,
            Transform* parent = nullptr) {
  auto* label = Place(ui, name, r, parent)->AddComponent<Text>();
  label->SetText(text);
  label->SetFontSize(16);
  label->SetColor(kRed);
  label->SetAlignment(alignment);
  // Overflow lets a long text run on to the right instead of wrapping at the rectangle's width;
  // the rows that look for ink in the right strip rely on it.
  label->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
  return label;
}
UIRect* RectOf(Component* c) { return static_cast<UIRect*>(c->GetTransform()); }

// Sets fields through the type's own reader, as a loaded document does, instead of calling the
// setters from the row. The keys are the document's field names.
void ReadAsDocument(Component& c, nlohmann::json fields) {
  FieldReadContext ctx;
  ctx.document = "change";
  c.GetType().readFields(c, fields, ctx);
}

// Runs Lua with the UI bindings the app boots with.
void RunScript(const std::string& code) {
  // The domain ends with this call, so what the next frame shows has to be held by the components
  // and not by the script.
  ScriptDomain domain;
  Vestan::UI::UIBindings::Install(domain);
  domain.Run(code, "change");
}

// Some pixel of the area is near the colour, or (absent) none is. A loose tolerance reads
// anti-aliased text: "mostly red" ink.
struct Look {
  Rect area;
  Color color;
  // False turns the look round: it holds when no pixel of the area matches.
  bool present = true;
  float tolerance = 0.02f;
};
// Coordinates count from the lower-left corner of the screen, in whole pixels.
Look Pixel(int x, int y, Color c) { return {Rect(static_cast<float>(x), static_cast<float>(y), 1, 1), c}; }
Look Ink(Rect area, Color c = kRed) { return {area, c, true, 0.5f}; }
Look NoInk(Rect area, Color c = kRed) { return {area, c, false, 0.5f}; }

// One row of the table. The name becomes part of the test's name, and the two functions run with
// drawn frames between them, so anything the change needs must be kept in UI and not in a local
// variable of build.
struct Case {
  const char* name;
  std::function<void(UI&)> build;
  std::function<void(UI&)> change;
  // Each of these must hold after the change, and not all of them may have held before it.
  std::vector<Look> after;
  // An area whose pixels stay as they were.
  std::optional<Rect> unchanged = std::nullopt;
  // What else must hold after the change.
  std::function<void(UI&)> check = nullptr;
};

struct Screenshot {
  // The size is stored with the pixels because a change may resize the screen, leaving the earlier
  // and later pictures different in width.
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  static Screenshot Take() {
    RenderTarget& screen = RenderTarget::Screen();
    return {screen.width(), screen.height(), screen.ReadRGBA(0, 0, screen.width(), screen.height())};
  }
  Color At(int x, int y) const {
    // Four bytes a pixel, row after row: in a picture 32 wide, pixel (20, 20) starts at byte (20 *
    // 32 + 20) * 4 = 2640.
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return Color::FromBytes(p[0], p[1], p[2], p[3]);
  }
  // One matching pixel is enough for a present look, while an absent one needs the whole area free
  // of the colour. The far edges are exclusive and cut to the picture; an area wholly past them
  // yields no match, which satisfies only an absent look.
  bool Holds(const Look& look) const {
    bool found = false;
    for (int y = static_cast<int>(look.area.y); y < static_cast<int>(look.area.yMax()) && y < height; ++y)
      for (int x = static_cast<int>(look.area.x); x < static_cast<int>(look.area.xMax()) && x < width; ++x)
        found = found || Near(At(x, y), look.color, look.tolerance);
    return found == look.present;
  }
  // Copies the raw bytes of an area, so two cuts compare exactly and without a colour tolerance.
  // The area must lie within the picture, as nothing is clipped here.
  std::vector<uint8_t> Cut(Rect r) const {
    std::vector<uint8_t> part;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x)
        part.insert(part.end(), &rgba[(static_cast<size_t>(y) * width + x) * 4],
                    &rgba[(static_cast<size_t>(y) * width + x) * 4] + 4);
    return part;
  }
};

// Image helpers of the table: a 16 x 16 box at the lower left, and one of 8 x 8.
const Rect kQuarter(0, 0, 16, 16), kCorner(0, 0, 8, 8);
// Strips 12 pixels wide at either side with 8 free pixels between them, so that one narrow letter
// cannot put ink in both.
const Rect kLeftThird(0, 0, 12, 32), kRightThird(20, 0, 12, 32);
// Returns a build function instead of building. Rows that need a further step call the result on
// the spot, as in GreenCorner()(ui).
auto GreenCorner() {
  return [](UI& ui) { ui.image = Box(ui, "Box", kCorner, kGreen); };
}
// The 8 x 8 box moved by (16, 16) covers 16 to 24, so its centre is at (20, 20) and its old place
// is black. It has to stay defined above kCases, which copies it while the globals are initialised
// in order.
const std::vector<Look> kCornerMovedUp = {Pixel(20, 20, kGreen), Pixel(4, 4, kBlack)};

// Distinct letters (Latin, Latin-1 and Extended-A, Greek, Cyrillic): at 24 pixels they overflow
// a fresh atlas.
std::string ManyLetters() {
  std::string s;
  auto add = [&s](uint32_t c) {
    if (c < 0x80) {
      s += static_cast<char>(c);
    } else {
      // Two-byte UTF-8, enough for anything below 0x800; the highest letter here is 0x44F. For
      // 0x410 the upper bits give 0xC0 | 0x10 = 0xD0 and the lower six 0x80 | 0x10 = 0x90.
      s += static_cast<char>(0xC0 | (c >> 6));
      s += static_cast<char>(0x80 | (c & 0x3F));
    }
  };
  for (uint32_t c = 'A'; c <= 'Z'; ++c) add(c);
  for (uint32_t c = 'a'; c <= 'z'; ++c) add(c);
  // The two code points left out of this range are the multiplication and division signs, and
  // 0x3A2 in the Greek range is unassigned. With those skipped the string has 355 different
  // letters.
  for (uint32_t c = 0xC0; c <= 0xFF; ++c)
    if (c != 0xD7 && c != 0xF7) add(c);
  for (uint32_t c = 0x391; c <= 0x3A9; ++c)
    if (c != 0x3A2) add(c);
  for (uint32_t c = 0x3B1; c <= 0x3C9; ++c) add(c);
  for (uint32_t c = 0x410; c <= 0x44F; ++c) add(c);
  for (uint32_t c = 0x100; c <= 0x17F; ++c) add(c);
  return s;
}
// If the letters fitted without growth, the picture would come out right and the row would prove
// nothing about moved glyphs. This check makes that visible as a failure of its own.
void ExpectAtlasGrew(UI& ui) {
  EXPECT_NE(TextDrawer::Atlas().generation(), ui.atlasGeneration)
      << "the atlas did not grow (" << TextDrawer::Atlas().width() << " x " << TextDrawer::Atlas().height() << ", "
      << TextDrawer::Atlas().glyphCount() << " glyphs): the case tests less";
}
// A small text on a fresh atlas.
void FreshAtlas(UI& ui) {
  // The atlas is shared by the texts that are drawn, so it is cleared first; letters left in it
  // from an earlier row could keep it from growing here.
  TextDrawer::Atlas().Clear();
  ui.text = Label(ui, "Label", Rect(0, 0, 32, 32), "I", TextAnchor::MiddleLeft);
  ui.text->SetFontSize(24);
}

const Case kCases[] = {
    {"ImageColourSet",
     [](UI& ui) { ui.image = Box(ui, "Box", kQuarter, kRed); },
     [](UI& ui) { ui.image->SetColor(kGreen); },
     {Pixel(8, 8, kGreen)}},
    // Both draw in one batch: the second's vertices are rewritten where they lie.
    {"SecondImageOfABatchRecoloured",
     [](UI& ui) {
       Box(ui, "Left", Rect(0, 0, 16, 32), kRed);
       ui.image = Box(ui, "Right", Rect(16, 0, 16, 32), kBlue);
     },
     [](UI& ui) { ui.image->SetColor(kGreen); },
     {Pixel(24, 16, kGreen), Pixel(8, 16, kRed)}},
    {"ImageSpriteSwapped",
     [](UI& ui) {
       ui.image = Box(ui, "Box", kQuarter, kWhite);
       ui.image->SetSprite(SpriteOf(Solid(kRed)));
     },
     [](UI& ui) { ui.image->SetSprite(SpriteOf(Solid(kBlue))); },
     {Pixel(8, 8, kBlue)}},
    {"ImageSliced",
     [](UI& ui) {
       // A 2-pixel red frame around green: stretched whole, its left border is 6 pixels wide.
       auto frame = Picture(8, 8, [](int x, int y) { return x < 2 || y < 2 || x > 5 || y > 5 ? kRed : kGreen; });
       auto sprite = SpriteOf(frame);
       sprite->SetBorder({2, 2, 2, 2});
       // Once sliced, the border keeps its own 2 pixels, so the pixel at x 3 turns from red to
       // green while the one at x 1 stays red.
       ui.image = Box(ui, "Box", Rect(0, 0, 24, 16), kWhite);
       ui.image->SetSprite(sprite);
     },
     [](UI& ui) { ui.image->SetImageType(Image::Type::Sliced); },
     {Pixel(3, 8, kGreen), Pixel(1, 8, kRed)}},
    {"RawImageTextureSet",
     [](UI& ui) {
       ui.raw = Place(ui, "Raw", kQuarter)->AddComponent<RawImage>();
       ui.raw->SetTexture(Solid(kRed));
     },
     [](UI& ui) { ui.raw->SetTexture(Solid(kBlue)); },
     {Pixel(8, 8, kBlue)}},
    {"RawImageUVRectSet",
     [](UI& ui) {
       ui.raw = Place(ui, "Raw", kQuarter)->AddComponent<RawImage>();
       // One red texel on the left and one green on the right. The UV rectangle then picks the
       // right half, so green spreads over the whole box; the look at x 2 is the one that was red
       // before.
       ui.raw->SetTexture(Picture(2, 1, [](int x, int) { return x ? kGreen : kRed; }));
     },
     [](UI& ui) { ui.raw->SetUVRect(Rect(0.5f, 0, 0.5f, 1)); },
     {Pixel(2, 8, kGreen), Pixel(13, 8, kGreen)}},
    {"TextChanged",
     [](UI& ui) { ui.text = Label(ui, "Label", Rect(0, 0, 32, 32), "I", TextAnchor::MiddleLeft); },
     [](UI& ui) { ui.text->SetText("IIIIIIIIIIII"); },
     {Ink(kLeftThird), Ink(kRightThird)}},
    {"TextFontSizeSet",
     [](UI& ui) {
       // A small "I" in the middle of 32 rows stays clear of the top and bottom ten; at size 24 it
       // reaches into both.
       ui.text = Label(ui, "Label", Rect(0, 0, 32, 32), "I", TextAnchor::MiddleCenter);
       ui.text->SetFontSize(8);
     },
     [](UI& ui) { ui.text->SetFontSize(24); },
     {Ink(Rect(0, 22, 32, 10)), Ink(Rect(0, 0, 32, 10))}},
    {"TextColourSet",
     [](UI& ui) { ui.text = Label(ui, "Label", Rect(0, 0, 32, 32), "I", TextAnchor::MiddleCenter); },
     [](UI& ui) { ui.text->SetColor(kGreen); },
     {Ink(Rect(0, 0, 32, 32), kGreen), NoInk(Rect(0, 0, 32, 32), kRed)}},
    {"TextMoved",
     [](UI& ui) { ui.text = Label(ui, "Label", Rect(0, 0, 12, 32), "I", TextAnchor::MiddleCenter); },
     [](UI& ui) {
       // The label is exactly as wide as a strip, so moving it by 20 takes it from the left strip
       // to the right one.
       RectOf(ui.text)->SetAnchoredPosition({20, 0});
     },
     {Ink(kRightThird), NoInk(kLeftThird)}},
    {"TextAlignmentSet",
     [](UI& ui) { ui.text = Label(ui, "Label", Rect(0, 0, 32, 32), "I", TextAnchor::MiddleLeft); },
     [](UI& ui) { ui.text->SetAlignment(TextAnchor::MiddleRight); },
     {Ink(kRightThird), NoInk(kLeftThird)}},
    {"TextOfNewCharactersGrowsTheAtlas",
     [](UI& ui) {
       FreshAtlas(ui);
       ui.atlasGeneration = TextDrawer::Atlas().generation();
     },
     [](UI& ui) {
       // Noted afresh because two frames have drawn the first "I" since the build, and only growth
       // caused by the new letters may count.
       ui.atlasGeneration = TextDrawer::Atlas().generation();
       ui.text->SetText(ManyLetters());
     },
     {Ink(kLeftThird), Ink(kRightThird)},
     std::nullopt,
     ExpectAtlasGrew},
    // The atlas grows under a text of another canvas that did not change: its glyphs move.
    {"AtlasGrownByAnotherCanvas",
     [](UI& ui) {
       FreshAtlas(ui);
       Canvas* second = ui.MakeCanvas("Second");
       second->SetSortingOrder(1);
       // The second text starts empty at x 16 and is aligned left, so its letters run off the
       // right side of the screen. The left half, with the unchanged "I", must stay the same to
       // the byte even though the atlas beneath it was rebuilt.
       ui.otherText = Label(ui, "Other", Rect(16, 0, 16, 32), "", TextAnchor::MiddleLeft, second->GetTransform());
       ui.otherText->SetFontSize(24);
     },
     [](UI& ui) {
       ui.atlasGeneration = TextDrawer::Atlas().generation();
       ui.otherText->SetText(ManyLetters());
     },
     {Ink(Rect(16, 0, 16, 32))},
     Rect(0, 0, 16, 32),
     ExpectAtlasGrew},
    {"AnchoredPositionSet", GreenCorner(),
     [](UI& ui) {
       RectOf(ui.image)->SetAnchoredPosition({16, 16});
     },
     kCornerMovedUp},
    {"SizeDeltaSet",
     GreenCorner(),
     [](UI& ui) {
       RectOf(ui.image)->SetSizeDelta({24, 24});
     },
     {Pixel(20, 20, kGreen), Pixel(4, 4, kGreen)}},
    {"AnchorsSet",
     GreenCorner(),
     [](UI& ui) {
       // With anchors at both corners the size delta is added to the parent's size: 32 + 8 = 40
       // pixels, which covers the whole screen.
       RectOf(ui.image)->SetAnchorMax({1, 1});
     },
     {Pixel(28, 28, kGreen), Pixel(4, 4, kGreen)}},
    {"ParentMoved",
     [](UI& ui) {
       ui.parent = Place(ui, "Parent", kQuarter);
       ui.image = Box(ui, "Box", kCorner, kGreen, ui.parent->GetTransform());
     },
     [](UI& ui) {
       // Nothing is set on the box itself; it has to follow its parent from the corner to (16,
       // 16).
       static_cast<UIRect*>(ui.parent->GetTransform())->SetAnchoredPosition({16, 16});
     },
     kCornerMovedUp},
    {"SiblingOrderChanged",
     [](UI& ui) {
       // The boxes overlap from 8 to 16. There (12, 12) turns from green to red when the lower one
       // becomes the last sibling and is drawn on top.
       ui.image = Box(ui, "Lower", kQuarter, kRed);
       ui.other = Box(ui, "Upper", Rect(8, 8, 16, 16), kGreen);
     },
     [](UI& ui) { ui.image->GetTransform()->SetAsLastSibling(); },
     {Pixel(12, 12, kRed), Pixel(20, 20, kGreen), Pixel(4, 4, kRed)}},
    {"GraphicDisabled", GreenCorner(), [](UI& ui) { ui.image->SetEnabled(false); }, {Pixel(4, 4, kBlack)}},
    {"GraphicEnabledAgain",
     [](UI& ui) {
       GreenCorner()(ui);
       ui.image->SetEnabled(false);
     },
     [](UI& ui) { ui.image->SetEnabled(true); },
     {Pixel(4, 4, kGreen)}},
    {"ObjectDeactivated",
     GreenCorner(),
     [](UI& ui) { ui.image->GetSceneObject()->SetActive(false); },
     {Pixel(4, 4, kBlack)}},
    {"ObjectActivatedAgain",
     [](UI& ui) {
       GreenCorner()(ui);
       ui.image->GetSceneObject()->SetActive(false);
     },
     [](UI& ui) { ui.image->GetSceneObject()->SetActive(true); },
     {Pixel(4, 4, kGreen)}},
    {"ObjectDestroyed",
     GreenCorner(),
     [](UI& ui) { World::Current().Destroy(ui.image->GetSceneObject()); },
     {Pixel(4, 4, kBlack)}},
    {"ImageCreated",
     GreenCorner(),
     [](UI& ui) { ui.other = Box(ui, "New", Rect(16, 16, 8, 8), kBlue); },
     {Pixel(20, 20, kBlue), Pixel(4, 4, kGreen)}},
    {"MaskGraphicHidden",
     [](UI& ui) {
       ui.image = Box(ui, "Mask", Rect(8, 8, 16, 16), kGrey);
       ui.image->GetSceneObject()->AddComponent<Mask>();
       // Within the mask at (8, 8) the content covers 12 to 20. Hiding the graphic blackens (10,
       // 10), where only the mask was seen, but the mask must go on letting its content through at
       // (16, 16).
       Box(ui, "Content", Rect(4, 4, 8, 8), kRed, ui.image->GetTransform());
     },
     [](UI& ui) { ui.image->GetSceneObject()->GetComponent<Mask>()->SetShowMaskGraphic(false); },
     {Pixel(10, 10, kBlack), Pixel(16, 16, kRed)}},
    {"MaskAdded",
     [](UI& ui) {
       ui.image = Box(ui, "Mask", Rect(8, 8, 16, 16), kGrey);
       // Starting 8 pixels before its parent's corner, the content fills the screen from 0 to 32,
       // so it covers (4, 4) until the mask cuts it off there.
       Box(ui, "Content", Rect(-8, -8, 32, 32), kRed, ui.image->GetTransform());
     },
     [](UI& ui) { ui.image->GetSceneObject()->AddComponent<Mask>(); },
     {Pixel(4, 4, kBlack), Pixel(16, 16, kRed)}},
    {"RectMaskAdded",
     [](UI& ui) {
       ui.parent = Place(ui, "Clip", Rect(0, 0, 16, 32));
       Box(ui, "Wide", Rect(0, 0, 32, 32), kGreen, ui.parent->GetTransform());
     },
     [](UI& ui) { ui.parent->AddComponent<RectMask2D>(); },
     {Pixel(24, 16, kBlack), Pixel(8, 16, kGreen)}},
    // The clip moves right; what it holds is moved back, so only the clip changed.
    {"RectMaskMoved",
     [](UI& ui) {
       ui.parent = Place(ui, "Clip", Rect(0, 0, 16, 32));
       ui.parent->AddComponent<RectMask2D>();
       ui.image = Box(ui, "Wide", Rect(0, 0, 32, 32), kGreen, ui.parent->GetTransform());
     },
     [](UI& ui) {
       static_cast<UIRect*>(ui.parent->GetTransform())->SetAnchoredPosition({8, 0});
       // On screen the box still starts at 8 - 8 = 0, while the clip now spans 8 to 24: x 4 is
       // lost and x 20 is gained.
       RectOf(ui.image)->SetAnchoredPosition({-8, 0});
     },
     {Pixel(4, 16, kBlack), Pixel(20, 16, kGreen)}},
    {"MaskMovedWithWhatItHolds",
     [](UI& ui) {
       ui.image = Box(ui, "Mask", Rect(16, 16, 16, 16), kGrey);
       ui.image->GetSceneObject()->AddComponent<Mask>()->SetShowMaskGraphic(false);
       // The content starts at 16 - 16 = 0 on screen and is again at 0 after the change, so just
       // the opening travels, from the upper right quarter to the lower left.
       ui.other = Box(ui, "Content", Rect(-16, -16, 32, 32), kRed, ui.image->GetTransform());
     },
     [](UI& ui) {
       RectOf(ui.image)->SetAnchoredPosition({0, 0});
       RectOf(ui.other)->SetAnchoredPosition({0, 0});
     },
     {Pixel(4, 4, kRed), Pixel(24, 24, kBlack)}},
    {"RectMaskResized",
     [](UI& ui) {
       ui.parent = Place(ui, "Clip", Rect(0, 0, 16, 32));
       ui.parent->AddComponent<RectMask2D>();
       Box(ui, "Wide", Rect(0, 0, 32, 32), kGreen, ui.parent->GetTransform());
     },
     [](UI& ui) {
       // Narrowing the clip from 16 to 8 pixels cuts off x 12 and keeps x 4.
       static_cast<UIRect*>(ui.parent->GetTransform())->SetSizeDelta({8, 32});
     },
     {Pixel(12, 16, kBlack), Pixel(4, 16, kGreen)}},
    {"ScreenResized",
     [](UI& ui) {
       // Held to the canvas's right edge.
       ui.image = Box(ui, "Right", kCorner, kGreen);
       // Anchors and pivot at the lower-right corner make the box cover the last 8 columns: 24 to
       // 32 at first, and 8 to 16 once the screen is 16 wide, without a change to the box itself.
       RectOf(ui.image)->SetAnchorMin({1, 0});
       RectOf(ui.image)->SetAnchorMax({1, 0});
       RectOf(ui.image)->SetPivot({1, 0});
       RectOf(ui.image)->SetAnchoredPosition({0, 0});
     },
     [](UI&) { Screen::SetSize(16, kSize); },
     {Pixel(12, 4, kGreen), Pixel(4, 4, kBlack)}},
    {"CanvasScaleFactorSet",
     GreenCorner(),
     [](UI& ui) { ui.canvas->SetScaleFactor(2); },
     {Pixel(12, 12, kGreen), Pixel(20, 20, kBlack)}},
    {"ScalerFactorSet",
     [](UI& ui) {
       GreenCorner()(ui);
       // The factor arrives through the scaler here and not by a call on the canvas, but the
       // picture is the same: the 8-pixel box becomes 16 pixels wide.
       ui.canvasObject->AddComponent<CanvasScaler>();
     },
     [](UI& ui) { ui.canvasObject->GetComponent<CanvasScaler>()->SetScaleFactor(2); },
     {Pixel(12, 12, kGreen), Pixel(20, 20, kBlack)}},
    {"MaterialSet",
     [](UI& ui) { ui.image = Box(ui, "Box", kQuarter, kWhite); },
     [](UI& ui) {
       auto tint = std::make_shared<Material>("tint", "UI/Default");
       tint->SetColor(kRed);
       // The box itself is white, so red on the screen can only come from the material.
       ui.image->SetMaterial(tint);
     },
     {Pixel(8, 8, kRed)}},
    // Material parameters are read when the frame draws.
    {"MaterialColourChanged",
     [](UI& ui) {
       // Kept in UI so that the change alters the very material the image holds. Nothing is set on
       // the image, so no setter of it can announce the change.
       ui.material = std::make_shared<Material>("tint", "UI/Default");
       ui.material->SetColor(kRed);
       ui.image = Box(ui, "Box", kQuarter, kWhite);
       ui.image->SetMaterial(ui.material);
     },
     [](UI& ui) { ui.material->SetColor(kGreen); },
     {Pixel(8, 8, kGreen)}},
    {"ImageColourSetByTheScript",
     [](UI& ui) { ui.image = Box(ui, "Box", kQuarter, kRed); },
     [](UI&) {
       // The path depends on the names given elsewhere: "Canvas" by the fixture's SetUp and "Box"
       // by the build step above.
       RunScript("Engine.SceneObject.Find('Canvas/Box'):GetComponent('Image').color = Engine.Color(0, 1, 0, 1)");
     },
     {Pixel(8, 8, kGreen)}},
    {"TextSetByTheScript",
     [](UI& ui) { ui.text = Label(ui, "Label", Rect(0, 0, 32, 32), "I", TextAnchor::MiddleLeft); },
     [](UI&) { RunScript("Engine.SceneObject.Find('Canvas/Label'):GetComponent('Text').text = 'IIIIIIIIIIII'"); },
     {Ink(kLeftThird), Ink(kRightThird)}},
    {"TextColourSetByTheScript",
     [](UI& ui) { ui.text = Label(ui, "Label", Rect(0, 0, 32, 32), "I", TextAnchor::MiddleCenter); },
     [](UI&) {
       RunScript("Engine.SceneObject.Find('Canvas/Label'):GetComponent('Text').color = Engine.Color(0, 1, 0, 1)");
     },
     {Ink(Rect(0, 0, 32, 32), kGreen), NoInk(Rect(0, 0, 32, 32), kRed)}},
    {"ImageColourReadAsADocument",
     [](UI& ui) { ui.image = Box(ui, "Box", kQuarter, kRed); },
     [](UI& ui) {
       ReadAsDocument(*ui.image, {{"color", {0, 1, 0, 1}}});
     },
     {Pixel(8, 8, kGreen)}},
    {"TextReadAsADocument",
     [](UI& ui) { ui.text = Label(ui, "Label", Rect(0, 0, 32, 32), "I", TextAnchor::MiddleLeft); },
     [](UI& ui) {
       ReadAsDocument(*ui.text, {{"text", "IIIIIIIIIIII"}});
     },
     {Ink(kLeftThird), Ink(kRightThird)}},
    {"SizeDeltaReadAsADocument",
     GreenCorner(),
     [](UI& ui) {
       ReadAsDocument(*ui.image->GetTransform(), {{"sizeDelta", {24, 24}}});
     },
     {Pixel(20, 20, kGreen), Pixel(4, 4, kGreen)}},
    {"AnchoredPositionReadAsADocument", GreenCorner(),
     [](UI& ui) {
       ReadAsDocument(*ui.image->GetTransform(), {{"anchoredPosition", {16, 16}}});
     },
     kCornerMovedUp},
};

// How the canvases are drawn: over the screen without a camera, or in the turn of the camera that
// SetUp creates.
enum class Path { Overlay, Camera };

// Cases show by name in test listings, not as addresses.
void PrintTo(const Case* c, std::ostream* os) { *os << c->name; }
void PrintTo(Path p, std::ostream* os) { *os << (p == Path::Overlay ? "overlay" : "in camera"); }

class UIChange : public testing::TestWithParam<std::tuple<const Case*, Path>> {
 protected:
  void SetUp() override {
    // Set for each test, because the ScreenResized row narrows the screen to 16 while it runs.
    Screen::SetSize(kSize, kSize);
    UIRenderer::Install();
    if (std::get<1>(GetParam()) == Path::Camera) {
      // The camera must exist before the first canvas, as MakeCanvas chooses the render mode by
      // whether ui.camera is set. Its background is black because the looks expect black wherever
      // nothing is drawn.
      ui.camera = SceneObject::Create("Eye")->AddComponent<Camera>();
      ui.camera->SetBackgroundColor(kBlack);
    }
    ui.canvas = ui.MakeCanvas("Canvas");
    ui.canvasObject = ui.canvas->GetSceneObject();
  }

  UI ui;
};

// The judgement is made on one frame only: a change that needed a second step to appear would
// fail.
TEST_P(UIChange, TheNextFrameShowsIt) {
  const Case& c = *std::get<0>(GetParam());
  SCOPED_TRACE(c.name);
  c.build(ui);
  World::Current().Step();
  World::Current().Step();
  const Screenshot before = Screenshot::Take();
  c.change(ui);
  World::Current().Step();
  const Screenshot after = Screenshot::Take();
  bool shows = false;
  for (const Look& look : c.after) {
    EXPECT_TRUE(after.Holds(look)) << c.name << ": " << (look.present ? "no" : "some") << " pixel of "
                                   << Testing::Describe(look.color) << " in (" << look.area.x << ", " << look.area.y
                                   << ", " << look.area.width << ", " << look.area.height << ")";
    // One look that failed before is enough. Others may describe what stays as it was, such as
    // pixel (4, 4) in SizeDeltaSet, which is green both times.
    shows = shows || !before.Holds(look);
  }
  EXPECT_TRUE(shows) << c.name << ": the looks held before the change, so they test nothing";
  if (c.unchanged) {
    EXPECT_EQ(after.Cut(*c.unchanged), before.Cut(*c.unchanged)) << c.name << ": what did not change moved";
  }
  // Runs after the frame has been drawn, so it sees what drawing did, such as the grown atlas.
  if (c.check) c.check(ui);
}

// GoogleTest wants these names unique and free of spaces and punctuation, so row names must be
// plain letters and digits. A row gives two tests, for example ImageSlicedOverlay and
// ImageSlicedInCamera.
std::string CaseName(const testing::TestParamInfo<UIChange::ParamType>& info) {
  return std::string(std::get<0>(info.param)->name) +
         (std::get<1>(info.param) == Path::Overlay ? "Overlay" : "InCamera");
}

// The parameters are pointers into kCases, which lasts for the whole run, so the rows with their
// functions are not copied for each test.
std::vector<const Case*> AllCases() {
  std::vector<const Case*> all;
  for (const Case& c : kCases) all.push_back(&c);
  return all;
}

// Combine pairs each row with both paths, so a row added to the table is run twice without further
// work.
INSTANTIATE_TEST_SUITE_P(Cases, UIChange,
                         testing::Combine(testing::ValuesIn(AllCases()), testing::Values(Path::Overlay, Path::Camera)),
                         CaseName);

}  // namespace
