/*
 * Loads two labels from a JSON document and checks the text settings they produce. The first sets
 * the layout fields and is tested both as loaded and as an instantiated copy; the second sets just
 * its text and shows the defaults.
 */
#include <gtest/gtest.h>

#include "engine/document/Document.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UITypes.h"

using namespace Engine;

namespace {

TEST(Text, DocumentsAndCopiesCarryEveryLayoutField) {
  // The document names its types as strings, so they are registered before it is parsed.
  RegisterUITypes();
  auto roots = Document::ParseObjects(R"({"objects":[
      {"name":"Title","transform":{"type":"UIRect","sizeDelta":[200,50]},
       "components":[{"type":"Text","fields":{"text":"Hello","fontSize":30,"alignment":4,"lineSpacing":1.5,
                      "horizontalOverflow":1,"verticalOverflow":1,"color":[1,0,0]}}]},
      {"name":"Plain","transform":{"type":"UIRect"},"components":[{"type":"Text","fields":{"text":"x"}}]}]})",
                                      "texts");
  SceneObject* title = World::Current().Adopt(std::move(roots[0]));
  SceneObject* plain = World::Current().Adopt(std::move(roots[1]));
  // The same checks run on the loaded object and on a copy of it, so a field that loads but isn't
  // copied fails too.
  for (SceneObject* object : {title, Instantiate(*title)}) {
    auto* text = object->GetComponent<Text>();
    ASSERT_NE(text, nullptr);
    const Rect rect = static_cast<UIRect*>(object->GetTransform())->GetRect();
    const TextSettings s = text->GetTextSettings(rect);
    EXPECT_EQ(s.text, "Hello");
    // The rectangle is relative to the pivot, here in the middle: 200 x 50 starts at (-100, -25).
    EXPECT_EQ(s.rect, (Rect{-100, -25, 200, 50}));
    EXPECT_EQ(s.fontSize, 30);
    // The document stores enums as numbers: 4 is MiddleCenter, and 1 is Overflow for both
    // directions below.
    EXPECT_EQ(s.alignment, TextAnchor::MiddleCenter);
    EXPECT_FLOAT_EQ(s.lineSpacing, 1.5f);
    EXPECT_EQ(s.horizontalOverflow, HorizontalWrapMode::Overflow);
    EXPECT_EQ(s.verticalOverflow, VerticalWrapMode::Overflow);
    // The document gives three colour components; the alpha is filled in as 1.
    EXPECT_EQ(s.color, (Color{1, 0, 0, 1}));
  }
  // Fields a document leaves out keep the defaults a label starts with.
  const TextSettings s = plain->GetComponent<Text>()->GetTextSettings({});
  // The rectangle passed in was empty, as none of these fields depend on it.
  EXPECT_EQ(s.fontSize, 14);
  EXPECT_EQ(s.alignment, TextAnchor::UpperLeft);
  EXPECT_FLOAT_EQ(s.lineSpacing, 1);
  EXPECT_EQ(s.horizontalOverflow, HorizontalWrapMode::Wrap);
  EXPECT_EQ(s.verticalOverflow, VerticalWrapMode::Truncate);
}

}  // namespace
