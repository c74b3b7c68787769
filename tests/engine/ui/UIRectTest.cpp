/*
 * Checks how a UIRect turns anchors, pivot, size delta and anchored position into a local
 * rectangle and a position in its parent. Most cases hang a child under the 200 x 100 parent from
 * MakeParent, set layout values, and read the results back at once, with no world step between.
 * Size callbacks are counted by a SizeCounter component. The later cases cover moves between
 * parents, and rectangles that come from a JSON document or from a copy of a live object.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/document/Document.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/RectSizeHandler.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UITypes.h"

using namespace Engine;

namespace {

// The cast is unchecked, so the object must have been made with a UIRect as its transform, as
// UIRect::CreateObject does here.
UIRect* RectOf(SceneObject* o) { return static_cast<UIRect*>(o->GetTransform()); }

// The expectations are non-fatal: a wrong edge is reported with its label and the remaining fields
// are still compared. The tolerance absorbs float rounding.
void ExpectRect(Rect actual, Rect expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-4) << what;
  EXPECT_NEAR(actual.width, expected.width, 1e-4) << what;
  EXPECT_NEAR(actual.height, expected.height, 1e-4) << what;
}

void ExpectVec(Vector2 actual, Vector2 expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-4) << what;
}

// Counts size notifications and keeps the size read inside the latest one, which shows that the
// new rectangle is already in force when the handler runs.
class SizeCounter : public Behaviour, public RectSizeHandler {
 public:
  static constexpr std::string_view TypeName = "SizeCounter";
  void OnRectSizeChanged() override {
    ++count;
    last = static_cast<UIRect*>(GetTransform())->GetRect().size();
  }
  int count = 0;
  Vector2 last;
};

// A parent 200 x 100 with its pivot at its lower-left corner, so its rectangle is (0, 0, 200, 100).
SceneObject* MakeParent() {
  SceneObject* parent = UIRect::CreateObject("parent");
  RectOf(parent)->SetPivot({0, 0});
  RectOf(parent)->SetSizeDelta({200, 100});
  return parent;
}

// Size is the anchor span times the parent's size plus sizeDelta. In the last case that is 0.5 *
// 200 + 10 = 110 wide and 1 * 100 + 0 = 100 high. The pivot sits at the anchor point plus
// anchoredPosition: 0.25 * 200 + 3 = 53. The offsets are the corners measured from their anchors:
// offsetMin is anchoredPosition - pivot * sizeDelta = (3, 2), and adding sizeDelta gives offsetMax
// (13, 2).
TEST(UIRect, LayoutFollowsAnchorsPivotSizeDeltaAndAnchoredPosition) {
  struct Case {
    const char* what;
    Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    Rect rect;              // local rectangle, relative to the pivot
    Vector2 localPosition;  // in the parent, whose rectangle is (0, 0, 200, 100)
    Vector2 offsetMin, offsetMax;
  } cases[] = {
      {"centred point anchor",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {40, 20},
       {0, 0},
       {-20, -10, 40, 20},
       {100, 50},
       {-20, -10},
       {20, 10}},
      {"lower-left anchor, pivot at corner",
       {0, 0},
       {0, 0},
       {0, 0},
       {40, 20},
       {10, 5},
       {0, 0, 40, 20},
       {10, 5},
       {10, 5},
       {50, 25}},
      {"top-right anchor, pivot top-right",
       {1, 1},
       {1, 1},
       {1, 1},
       {40, 20},
       {-10, -5},
       {-40, -20, 40, 20},
       {190, 95},
       {-50, -25},
       {-10, -5}},
      {"full stretch with insets",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {-20, -10},
       {0, 0},
       {-90, -45, 180, 90},
       {100, 50},
       {10, 5},
       {-10, -5}},
      {"horizontal stretch at the top",
       {0, 1},
       {1, 1},
       {0.5f, 1},
       {0, 30},
       {0, -4},
       {-100, -30, 200, 30},
       {100, 96},
       {0, -34},
       {0, -4}},
      {"stretch with pivot off centre",
       {0.25f, 0},
       {0.75f, 1},
       {0, 0},
       {10, 0},
       {3, 2},
       {0, 0, 110, 100},
       {53, 2},
       {3, 2},
       {13, 2}},
  };
  SceneObject* parent = MakeParent();
  for (const auto& c : cases) {
    SceneObject* child = UIRect::CreateObject(c.what, parent->GetTransform());
    UIRect* r = RectOf(child);
    r->SetAnchorMin(c.anchorMin);
    r->SetAnchorMax(c.anchorMax);
    r->SetPivot(c.pivot);
    r->SetSizeDelta(c.sizeDelta);
    r->SetAnchoredPosition(c.anchoredPosition);
    ExpectRect(r->GetRect(), c.rect, c.what);
    ExpectVec(r->GetLocalPosition().xy(), c.localPosition, c.what);
    ExpectVec(r->GetOffsetMin(), c.offsetMin, c.what);
    ExpectVec(r->GetOffsetMax(), c.offsetMax, c.what);
  }
}

TEST(UIRect, OffsetsAndSizeWithCurrentAnchorsKeepTheOtherEdgesInPlace) {
  SceneObject* parent = MakeParent();
  UIRect* r = RectOf(UIRect::CreateObject("child", parent->GetTransform()));
  r->SetAnchorMin({0, 0});
  r->SetAnchorMax({1, 1});
  // With stretched anchors a zero delta makes the child as large as its parent, so the offsets set
  // next are plain insets.
  r->SetSizeDelta({0, 0});
  r->SetOffsetMin({10, 20});
  r->SetOffsetMax({-30, -5});
  ExpectVec(r->GetOffsetMin(), {10, 20}, "offsetMin");
  ExpectVec(r->GetOffsetMax(), {-30, -5}, "offsetMax");
  // The width is 200 - 10 - 30 = 160 and the height 100 - 20 - 5 = 75. The pivot is at the centre,
  // so the local rectangle starts at minus half of each.
  ExpectRect(r->GetRect(), {-80, -37.5f, 160, 75}, "inset rect");

  // Both anchors now meet at the parent's corner, so the offsets become plain coordinates: the
  // child covers 0 to 50 on both axes with its pivot at (25, 25). Widening it to 80 makes it span
  // -15 to 65.
  r->SetAnchorMax({0, 0});
  r->SetOffsetMin({0, 0});
  r->SetOffsetMax({50, 50});
  r->SetSizeWithCurrentAnchors(UIRect::Axis::Horizontal, 80);
  EXPECT_NEAR(r->GetRect().width, 80, 1e-4);
  // The pivot stays where it is, so the size grows on both sides of it.
  ExpectVec(r->GetLocalPosition().xy(), {25, 25}, "pivot in place");

  r->SetAnchorMin({0, 0});
  r->SetAnchorMax({0.5f, 1});
  // The anchors span the parent's full height of 100, so a height of 40 has to be stored as a
  // delta of 40 - 100 = -60.
  r->SetSizeWithCurrentAnchors(UIRect::Axis::Vertical, 40);
  EXPECT_NEAR(r->GetRect().height, 40, 1e-4);
  EXPECT_NEAR(r->GetSizeDelta().y, -60, 1e-4);
}

TEST(UIRect, ChildrenFollowTheirParentsSizeAndAreToldOfTheirOwn) {
  SceneObject* parent = MakeParent();
  auto* parentCounter = parent->AddComponent<SizeCounter>();
  SceneObject* child = UIRect::CreateObject("stretched", parent->GetTransform());
  auto* counter = child->AddComponent<SizeCounter>();
  UIRect* c = RectOf(child);
  c->SetAnchorMin({0, 0});
  c->SetAnchorMax({1, 1});
  c->SetSizeDelta({-20, -20});
  SceneObject* corner = UIRect::CreateObject("corner", parent->GetTransform());
  RectOf(corner)->SetAnchorMin({1, 1});
  RectOf(corner)->SetAnchorMax({1, 1});
  // Setting up the anchors and the size may already have notified the child, so counting starts
  // afresh here.
  counter->count = 0;

  // One change of the parent must reach each counter exactly once. The child becomes 300 - 20 by
  // 100 - 20, and the corner object, anchored at (1, 1) with no offset, moves to (300, 100).
  RectOf(parent)->SetSizeDelta({300, 100});
  EXPECT_EQ(parentCounter->count, 1);
  EXPECT_EQ(counter->count, 1);
  ExpectVec(counter->last, {280, 80}, "stretched child");
  ExpectVec(RectOf(corner)->GetLocalPosition().xy(), {300, 100}, "corner follows");

  // Moving does not change the size; setting an equal size tells nobody.
  RectOf(parent)->SetAnchoredPosition({7, 7});
  RectOf(parent)->SetSizeDelta({300, 100});
  c->SetAnchoredPosition({5, 0});
  EXPECT_EQ(parentCounter->count, 1);
  EXPECT_EQ(counter->count, 1);
}

TEST(UIRect, SettingTheLocalPositionMovesTheAnchoredPosition) {
  SceneObject* parent = MakeParent();
  UIRect* r = RectOf(UIRect::CreateObject("child", parent->GetTransform()));
  r->SetAnchorMin({1, 0});
  r->SetAnchorMax({1, 0});
  // The anchor point is the parent's lower-right corner (200, 0), so x = 150 gives an anchored x
  // of 150 - 200 = -50. z has no anchored counterpart and is kept as given.
  r->SetLocalPosition({150, 30, 4});
  ExpectVec(r->GetAnchoredPosition(), {-50, 30}, "anchored");
  EXPECT_EQ(r->GetLocalPosition().z, 4);

  // Parenting elsewhere keeps the world place by default.
  SceneObject* other = UIRect::CreateObject("other");
  // The new parent stands far from the old one, so a child that kept its local values would land
  // visibly elsewhere.
  RectOf(other)->SetAnchoredPosition({1000, 0});
  Vector3 world = r->GetPosition();
  r->SetParent(other->GetTransform());
  EXPECT_NEAR(Vector3::Distance(r->GetPosition(), world), 0, 1e-3);
  // Keeping the local values instead lays it out by its anchors in the new parent.
  r->SetParent(parent->GetTransform(), false);
  ExpectVec(r->GetLocalPosition().xy(), Vector2{200, 0} + r->GetAnchoredPosition(), "laid out in the new parent");
}

TEST(UIRect, DocumentsAndCopiesKeepTheRectangle) {
  // The document names its transform type by a string, so the UI types are registered before
  // parsing.
  RegisterUITypes();
  auto roots = Document::ParseObjects(R"({"objects":[{"name":"Panel",
      "transform":{"type":"UIRect","pivot":[0,0],"sizeDelta":[200,100]},
      "children":[{"name":"Bar","transform":{"type":"UIRect","anchorMin":[0,1],"anchorMax":[1,1],
                   "pivot":[0.5,1],"sizeDelta":[0,30],"anchoredPosition":[0,-4],"localPosition":[0,0,2]}}]}]})",
                                      "panel");
  SceneObject* panel = World::Current().Adopt(std::move(roots[0]));
  auto* bar = dynamic_cast<UIRect*>(panel->GetTransform()->Find("Bar"));
  // A fatal check, because the pointer is dereferenced right below.
  ASSERT_NE(bar, nullptr);
  ExpectRect(bar->GetRect(), {-100, -30, 200, 30}, "bar");
  // x and y come from the anchored position; z is the document's.
  EXPECT_EQ(bar->GetLocalPosition(), (Vector3{100, 96, 2}));

  SceneObject* copy = Instantiate(*panel);
  auto* copiedBar = dynamic_cast<UIRect*>(copy->GetTransform()->Find("Bar"));
  ASSERT_NE(copiedBar, nullptr);
  // The copy is compared with the live original, and its anchors are checked too, since an equal
  // rectangle alone could come from other anchor and delta values.
  ExpectRect(copiedBar->GetRect(), bar->GetRect(), "copy");
  EXPECT_EQ(copiedBar->GetAnchorMin(), (Vector2{0, 1}));

  // A pivot needs two numbers; a list of one is refused with an exception instead of being filled
  // up.
  EXPECT_THROW(Document::ParseObjects(R"({"objects":[{"name":"P","transform":{"type":"UIRect","pivot":[0]}}]})", "bad"),
               DocumentError);
}

}  // namespace
