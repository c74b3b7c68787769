/*
 * Drives the UI from Lua source run in a ScriptDomain and checks the outcome from C++, through
 * component getters and through pixels read back from the screen target. Scripts that lay out
 * objects are prefixed with kPlace, whose place function hangs each new object under the canvas
 * made in SetUp, or under a given parent. Values that C++ has to compare are left in Lua globals
 * and fetched by a second chunk. Layout values are read before the world is stepped, pixels only
 * after it.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/Sprite.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderTarget.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/script/LuaValue.h"
#include "engine/script/ScriptDomain.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "engine/uirender/UIRenderer.h"
#include "shell/app/ShellBindings.h"
#include "shell/app/ShellTypes.h"
#include "tests/engine/render/PixelProbe.h"

using namespace Engine;
using Testing::Near;
using Testing::PixelAt;

namespace {

const Color kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1), kBlue(0, 0, 1, 1);

// A 64 x 32 screen with an overlay canvas, and a domain with the bindings the app boots with.
class UIScriptTest : public testing::Test {
 protected:
  void SetUp() override {
    App::ShellTypes::RegisterAll();
    Screen::SetSize(64, 32);
    UIRenderer::Install();
    // The name matters: the first line of kPlace looks the canvas up as 'Canvas', so this object
    // has to exist before such a script runs.
    UIRect::CreateObject("Canvas")->AddComponent<Canvas>();
    App::ShellBindings::Install(domain);
  }
  void Run(const std::string& code) { domain.Run(code, "test"); }
  template <class T>
  T Global(const std::string& name) {
    // The name is pasted into a chunk of its own, so the script must have assigned the value to a
    // global; a Lua local would be gone by now.
    return domain.Run("return " + name, "probe").As<T>();
  }
  // Pixels of the screen's red, green or blue channel above half inside [x0, x1) x [y0, y1).
  static int Ink(int channel, int x0, int y0, int x1, int y1) {
    // The upper bounds are exclusive, so neighbouring regions such as [16, 40) and [40, 64) share
    // no pixel. The other two channels are ignored: a white pixel would count for any of the
    // three.
    int count = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        Color c = PixelAt(RenderTarget::Screen(), x, y);
        if ((channel == 0 ? c.r : channel == 1 ? c.g : c.b) > 0.5f) ++count;
      }
    return count;
  }

  // GoogleTest builds a new fixture for each test, so globals set by one test's script are not
  // seen by the next.
  ScriptDomain domain;
};

// Places a new UI object in screen pixels from the canvas's lower-left corner.
const char* kPlace =
    "local canvas = Engine.SceneObject.Find('Canvas').transform\n"
    "function place(name, x, y, w, h, parent)\n"
    "  local o = Engine.SceneObject.new(name, 'UIRect')\n"
    "  o.transform:SetParent(parent or canvas, false)\n"
    "  local r = o.transform\n"
    "  r.anchorMin = Engine.Vector2(0, 0)\n"
    "  r.anchorMax = Engine.Vector2(0, 0)\n"
    "  r.pivot = Engine.Vector2(0, 0)\n"
    "  r.sizeDelta = Engine.Vector2(w, h)\n"
    "  r.anchoredPosition = Engine.Vector2(x, y)\n"
    "  return o\n"
    "end\n";

// Covers the whole path from script to screen: properties set in Lua, layout read back in Lua, the
// same state seen through C++ getters, and finally the drawn pixels.
TEST_F(UIScriptTest, TheScriptBuildsAndLaysOutAUIFromCode) {
  // A picture for the script to take: green left half, blue right half.
  auto sheet = std::make_shared<Texture2D>(2, 1);
  sheet->SetPixel(0, 0, kGreen);
  sheet->SetPixel(1, 0, kBlue);
  // Point filtering keeps the two texels from blending when the picture is stretched to 8 x 8, so
  // the pixels checked below are pure green and pure blue.
  sheet->filterMode = FilterMode::Point;
  sheet->Apply();
  auto* source = UIRect::CreateObject("Sheet")->AddComponent<Image>();
  source->SetSprite(Sprite::Create(sheet, Rect(0, 0, 2, 1)));
  // The image only lends its sprite to the script. Disabled, it stays out of the drawing, yet
  // GetComponent still finds it.
  source->SetEnabled(false);

  Run(std::string(kPlace) +
      "local box = place('Box', 0, 0, 8, 8):AddComponent('Image')\n"
      "box.color = Engine.Color(1, 0, 0, 1)\n"
      "local picture = place('Picture', 8, 0, 8, 8):AddComponent('Image')\n"
      "picture.sprite = Engine.SceneObject.Find('Sheet'):GetComponent('Image').sprite\n"
      "local label = place('Label', 16, 0, 48, 32):AddComponent('Text')\n"
      "label.text = 'I'\n"
      "label.fontSize = 20\n"
      "label.lineSpacing = 1.5\n"
      "label.color = Engine.Color(0, 1, 0, 1)\n"
      "label.alignment = Engine.TextAnchor.MiddleRight\n"
      "label.horizontalOverflow = Engine.HorizontalWrapMode.Overflow\n"
      "label.verticalOverflow = Engine.VerticalWrapMode.Overflow\n"
      "alignment = label.alignment\n"
      // A child stretched over the box follows the box's size at once.
      "local fill = place('Fill', 0, 0, 0, 0, box.transform).transform\n"
      "fill.anchorMax = Engine.Vector2(1, 1)\n"
      "fill.pivot = Engine.Vector2(0.5, 0.5)\n"
      "fill.anchoredPosition = Engine.Vector2(0, 0)\n"
      "box.transform.sizeDelta = Engine.Vector2(6, 8)\n"
      "fillX = fill.localPosition.x\n"
      "fillWidth = fill.rect.width\n");
  // An enum member arrives in Lua as a number, which must equal the C++ enumerator's value.
  EXPECT_EQ(Global<int>("alignment"), static_cast<int>(TextAnchor::MiddleRight));
  // Fill has anchors from 0 to 1 and a zero sizeDelta, so it is exactly as wide as the box. The
  // box went from 8 to 6 after fill was set up, giving width 6, and the centred pivot puts fill at
  // 6 / 2 = 3 from the box's left edge. No step has run yet, so the values are current as soon as
  // the script reads them.
  EXPECT_FLOAT_EQ(Global<float>("fillX"), 3);
  EXPECT_FLOAT_EQ(Global<float>("fillWidth"), 6);

  SceneObject* label = SceneObject::Find("Label");
  ASSERT_TRUE(label);
  auto* text = label->GetComponent<Text>();
  // The cast holds because place creates its objects with the 'UIRect' transform type.
  auto* rect = static_cast<UIRect*>(label->GetTransform());
  EXPECT_EQ(rect->GetSizeDelta(), (Vector2{48, 32}));
  EXPECT_EQ(rect->GetAnchoredPosition(), (Vector2{16, 0}));
  EXPECT_EQ(text->GetFontSize(), 20);
  EXPECT_FLOAT_EQ(text->GetLineSpacing(), 1.5f);
  EXPECT_EQ(text->GetHorizontalOverflow(), HorizontalWrapMode::Overflow);
  EXPECT_EQ(text->GetVerticalOverflow(), VerticalWrapMode::Overflow);

  World::Current().Step();
  EXPECT_TRUE(Near(PixelAt(RenderTarget::Screen(), 2, 4), kRed));
  EXPECT_TRUE(Near(PixelAt(RenderTarget::Screen(), 7, 4), Color(0, 0, 0, 1)));  // the box is 6 wide now
  // The picture covers x 8 to 16 with two texels of 4 pixels each: green on 8 to 11, blue on 12 to
  // 15.
  EXPECT_TRUE(Near(PixelAt(RenderTarget::Screen(), 9, 4), kGreen));
  EXPECT_TRUE(Near(PixelAt(RenderTarget::Screen(), 14, 4), kBlue));
  // Aligned right: the green ink is in the label's right half only.
  EXPECT_GT(Ink(1, 40, 0, 64, 32), 5);
  // The label spans x 16 to 64, so 40 is its middle.
  EXPECT_EQ(Ink(1, 16, 0, 40, 32), 0);

  // The first chunk's local label is out of scope here, so the script finds the object again. The
  // step that follows redraws the text with the new alignment.
  Run("Engine.SceneObject.Find('Label'):GetComponent('Text').alignment = Engine.TextAnchor.MiddleLeft");
  World::Current().Step();
  EXPECT_GT(Ink(1, 16, 0, 40, 32), 5);
  EXPECT_EQ(Ink(1, 40, 0, 64, 32), 0);
}

// Passing means mostly that two frames complete: no particular picture is expected from NaN,
// infinite, huge or negative sizes.
TEST_F(UIScriptTest, AbsurdRectanglesAndChoicesFromTheScriptDrawWithoutHarm) {
  // Each object is built at a normal size first and then given the odd vector as both size and
  // position. The alignment 99 and the overflow -3 are bare numbers instead of enum members, and
  // the text is left to cope with them inside the odd parent.
  Run(std::string(kPlace) +
      "local huge, nan = 1e38, 0 / 0\n"
      "for i, size in ipairs({Engine.Vector2(nan, nan), Engine.Vector2(huge, huge), Engine.Vector2(-huge, 5),\n"
      "                       Engine.Vector2(1 / 0, -1 / 0)}) do\n"
      "  local o = place('Odd' .. i, 0, 0, 10, 10)\n"
      "  o:AddComponent('Image').color = Engine.Color(1, 0, 0, 1)\n"
      "  local label = place('OddText' .. i, 0, 0, 10, 10, o.transform):AddComponent('Text')\n"
      "  label.text = 'a long line of words to wrap'\n"
      "  label.alignment = 99\n"
      "  label.horizontalOverflow = -3\n"
      "  label.fontSize = 1000000\n"
      "  label.lineSpacing = nan\n"
      "  o.transform.sizeDelta = size\n"
      "  o.transform.anchoredPosition = size\n"
      "end\n");
  World::Current().Run(2);
  // Odd4 comes from the last vector in the list, so finding its child shows that the loop ran to
  // its end and the objects survived both frames.
  EXPECT_TRUE(SceneObject::Find("Canvas/Odd4/OddText4"));
}

TEST_F(UIScriptTest, AnObjectIsMadeOnlyWithATransformType) {
  // 'Image' is a known type but a component, not a transform; the next name is no type at all.
  // Both failures leave the domain as C++ exceptions.
  EXPECT_THROW(Run("Engine.SceneObject.new('Odd', 'Image')"), std::exception);
  EXPECT_THROW(Run("Engine.SceneObject.new('Odd', 'NoSuchType')"), std::exception);
  // A refused creation must not leave a half-made object behind in the world.
  EXPECT_FALSE(SceneObject::Find("Odd"));
  Run("plain = Engine.SceneObject.new('Plain', 'Transform').transform.parent == nil");
  EXPECT_TRUE(Global<bool>("plain"));
  // The cast tells the two kinds of transform apart: 'Transform' must give a plain one, not a
  // UIRect.
  EXPECT_FALSE(dynamic_cast<UIRect*>(SceneObject::Find("Plain")->GetTransform()));
}

}  // namespace
