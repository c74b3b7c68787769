/*
 * Checks where a FlowLayoutGroup puts its children and when it does so. The tests build a 300 x
 * 200 group under the canvas, add children of known size and pivot, and compare local positions
 * after a frame or an immediate flush. Children run from left to right and wrap downwards, so x
 * grows from the left inset and y falls from the top one. Flush leaves the work to the next frame,
 * while FlushImmediate does it at once.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "shell/ui/FlowLayoutGroup.h"
#include "tests/engine/ui/UIFixture.h"

using namespace Engine;
using Vestan::UI::FlowLayoutGroup;

namespace {

class FlowLayoutGroupTest : public Testing::UITest {
 protected:
  // A group 300 x 200 with its pivot in the middle.
  FlowLayoutGroup* MakeGroup(Vector2 padding = {10, 5}, Vector2 spacing = {4, 6}) {
    groupObject = UIRect::CreateObject("Group", CanvasRect());
    GroupRect()->SetSizeDelta({300, 200});
    auto* group = groupObject->AddComponent<FlowLayoutGroup>();
    group->padding = padding;
    group->spacing = spacing;
    return group;
  }
  UIRect* GroupRect() const { return static_cast<UIRect*>(groupObject->GetTransform()); }
  UIRect* Child(const std::string& name, Vector2 size, Vector2 pivot = {0.5f, 0.5f}) {
    auto* r = static_cast<UIRect*>(UIRect::CreateObject(name, GroupRect())->GetTransform());
    r->SetSizeDelta(size);
    r->SetPivot(pivot);
    return r;
  }
  static Vector2 At(UIRect* r) { return r->GetLocalPosition().xy(); }

  SceneObject* groupObject = nullptr;
};

TEST_F(FlowLayoutGroupTest, ChildrenWrapIntoLinesFromTheTopLeftInset) {
  // Content origin (10 - 150, 100 - 5) = (-140, 95); usable width 280.
  struct Case {
    // A child's position is its left edge plus pivot.x times its width, and its top edge minus (1
    // - pivot.y) times its height. Pivot (1, 0) puts the first child at -140 + 100 = -40 and 95 -
    // 20 = 75. The third child wraps because 208 + 100 = 308 passes 280.
    Vector2 pivot;
    Vector2 first, second, third;
  } cases[] = {
      // Left edges at advances 0, 104 and (second line) 0; top edges at 95, 95 and 95 - 26.
      {{0.5f, 0.5f}, {-90, 85}, {14, 85}, {-90, 59}},
      {{0, 1}, {-140, 95}, {-36, 95}, {-140, 69}},
      {{1, 0}, {-40, 75}, {64, 75}, {-40, 49}},
  };
  for (const auto& c : cases) {
    FlowLayoutGroup* group = MakeGroup();
    UIRect* a = Child("a", {100, 20}, c.pivot);
    UIRect* b = Child("b", {100, 20}, c.pivot);
    UIRect* d = Child("c", {100, 20}, c.pivot);
    World::Current().Step();
    EXPECT_EQ(At(a), c.first) << c.pivot.x << "," << c.pivot.y;
    EXPECT_EQ(At(b), c.second) << c.pivot.x << "," << c.pivot.y;
    EXPECT_EQ(At(d), c.third) << c.pivot.x << "," << c.pivot.y;
    EXPECT_FALSE(group->dirty);
    World::Current().DestroyImmediate(groupObject);
  }
}

TEST_F(FlowLayoutGroupTest, WrappingRules) {
  MakeGroup({10, 5}, {4, 6});
  const Vector2 topLeft{0, 1};
  UIRect* wide = Child("wide", {400, 30}, topLeft);  // wider than the line: alone, not wrapped
  UIRect* next = Child("next", {138, 10}, topLeft);  // a new line after the wide one
  UIRect* fits = Child("fits", {138, 40}, topLeft);  // 142 + 138 = 280: exactly fits
  UIRect* below = Child("below", {1, 10}, topLeft);  // 284 + 1 passes: next line, under the tallest
  // The second line starts 30 + 6 = 36 lower, and fits has its left edge at -140 + 142 = 2. The
  // third line is 46 below that: the 40 of fits plus the spacing of 6, not the 10 of next.
  World::Current().Step();
  EXPECT_EQ(At(wide), (Vector2{-140, 95}));
  EXPECT_EQ(At(next), (Vector2{-140, 95 - 36}));
  EXPECT_EQ(At(fits), (Vector2{2, 95 - 36}));
  EXPECT_EQ(At(below), (Vector2{-140, 95 - 36 - 46}));
}

TEST_F(FlowLayoutGroupTest, InactiveChildrenKeepTheirPlaceUnlessSkipped) {
  FlowLayoutGroup* group = MakeGroup({0, 0}, {0, 0});
  UIRect* a = Child("a", {100, 20}, {0, 1});
  UIRect* hidden = Child("hidden", {100, 20}, {0, 1});
  UIRect* c = Child("c", {100, 20}, {0, 1});
  hidden->GetSceneObject()->SetActive(false);
  World::Current().Step();
  // Three widths of 100 fill the 300 exactly, with left edges at -150, -50 and 50, and the hidden
  // child holds the middle slot.
  EXPECT_EQ(At(c), (Vector2{50, 100}));
  EXPECT_EQ(At(hidden), (Vector2{-50, 100}));

  group->skipInactive = true;
  group->FlushImmediate();
  EXPECT_EQ(At(a), (Vector2{-150, 100}));
  EXPECT_EQ(At(c), (Vector2{-50, 100}));
}

TEST_F(FlowLayoutGroupTest, LayoutIsLazyAndRunsOncePerFrame) {
  FlowLayoutGroup* group = MakeGroup({0, 0}, {0, 0});
  UIRect* a = Child("a", {100, 20}, {0, 1});
  UIRect* b = Child("b", {100, 20}, {0, 1});
  World::Current().Step();
  EXPECT_EQ(At(b), (Vector2{-50, 100}));

  // Children added later wait for a flush; two flushes in a frame lay out once.
  UIRect* c = Child("c", {200, 20}, {0, 1});
  World::Current().Step();
  EXPECT_EQ(At(c), (Vector2{}));
  group->Flush();
  group->Flush();
  EXPECT_EQ(At(c), (Vector2{})) << "a flush waits for the next frame";
  World::Current().Step();
  // The first two children take 200, and 200 + 200 passes 300, so the third goes one 20-high line
  // down, from 100 to 80.
  EXPECT_EQ(At(c), (Vector2{-150, 80}));
  // Moved by hand, the child keeps this place only if the second flush has not left another layout
  // waiting.
  a->SetLocalPosition({7, 7, 0});
  World::Current().Step();
  EXPECT_EQ(At(a), (Vector2{7, 7})) << "one flush, one layout";

  // A change of the group's own size marks it.
  GroupRect()->SetSizeDelta({400, 200});
  EXPECT_TRUE(group->dirty);
  World::Current().Step();
  EXPECT_EQ(At(a), (Vector2{-200, 100}));
  EXPECT_EQ(At(c), (Vector2{0, 100})) << "the wider group fits the third child on the first line";
}

TEST_F(FlowLayoutGroupTest, AnImmediateFlushBeforeTheFirstFrameLaysOutInTheOwnRectangle) {
  FlowLayoutGroup* group = MakeGroup({0, 0}, {0, 0});
  UIRect* a = Child("a", {100, 20}, {0, 1});
  ASSERT_FALSE(group->rect);
  group->FlushImmediate();
  // The rectangle is still unset before the first frame, so FlushImmediate has to find it before
  // it can place anything.
  EXPECT_EQ(group->rect.Get(), GroupRect());
  EXPECT_EQ(At(a), (Vector2{-150, 100}));
}

TEST_F(FlowLayoutGroupTest, AGroupWithoutAUIRectSaysSo) {
  SceneObject* plain = SceneObject::Create("Plain");
  auto* group = plain->AddComponent<FlowLayoutGroup>();
  // Capturing starts before the flush, so the message is caught whichever of the next two calls
  // writes it.
  ScopedLogCapture log;
  group->FlushImmediate();
  World::Current().Step();
  EXPECT_TRUE(log->Contains("[FlowLayoutGroup] 'Plain' has no UI rectangle to lay its children out in")) << log->All();
}

}  // namespace
