/*
 * Checks how a target rectangle moves or grows with another rectangle's change of size, measured
 * from a baseline taken when the relation is enabled with a target present. Relate builds the
 * label, its relation and the badge; Grow then resizes the label, and the badge is read back.
 * Without realTime a change waits for the next World step, so the order is relate, grow, step,
 * compare.
 */
#include <gtest/gtest.h>

#include "engine/scene/World.h"
#include "shell/ui/RectRelation.h"
#include "tests/engine/ui/UIFixture.h"

using namespace Engine;
using Vestan::UI::RectRelation;
using Vestan::UI::RectRelationType;
using Type = RectRelationType;

namespace {

class RectRelationTest : public Testing::UITest {
 protected:
  // A label 100 x 50 with the given pivot, and a badge 40 x 20 at (200, 300) that follows it.
  RectRelation* Relate(std::vector<Type> types, Vector2 pivot, bool realTime = false) {
    SceneObject* label = UIRect::CreateObject("Label", CanvasRect());
    own = static_cast<UIRect*>(label->GetTransform());
    own->SetSizeDelta({100, 50});
    own->SetPivot(pivot);
    target = static_cast<UIRect*>(UIRect::CreateObject("Badge", CanvasRect())->GetTransform());
    target->SetSizeDelta({40, 20});
    target->SetLocalPosition({200, 300, 0});
    // Set up before the label is first enabled, as a scene would have it.
    label->SetActive(false);
    auto* relation = label->AddComponent<RectRelation>();
    relation->target = target;
    relation->types = std::move(types);
    relation->realTime = realTime;
    // Enabling is what takes the baseline, 100 x 50 and (200, 300), so target, types and sizes
    // must be in place by now.
    label->SetActive(true);
    return relation;
  }

  // The pivot stays put, so growth splits around it: with pivot x 0.25, 40 more pixels move the
  // left edge 10 to the left and the right edge 30 to the right.
  void Grow(Vector2 by) { own->SetSizeDelta(own->GetSizeDelta() + by); }

  UIRect* own = nullptr;
  UIRect* target = nullptr;
};

// The expected position is the start plus the movement of the named edge: Right with pivot 0.5 and
// 40 of growth gives 200 + 20 = 220, while pivot 1 holds the right edge still. Bottom differs: the
// cases expect the full 30, down to 270, at pivots 0, 0.5 and 1 alike. Width and Height add the
// whole growth to the badge's size.
TEST_F(RectRelationTest, TheTargetFollowsTheGrowthByTypeAndPivot) {
  struct Case {
    std::vector<Type> types;
    Vector2 pivot;
    Vector2 growth;
    Vector2 position;
    Vector2 size;
  } cases[] = {
      {{Type::Bottom}, {0.5f, 0.5f}, {0, 30}, {200, 270}, {40, 20}},
      {{Type::Bottom}, {0, 0}, {0, 30}, {200, 270}, {40, 20}},
      {{Type::Bottom}, {1, 1}, {0, 30}, {200, 270}, {40, 20}},
      {{Type::Top}, {0.5f, 0}, {0, 30}, {200, 330}, {40, 20}},
      {{Type::Right}, {0.5f, 0.5f}, {40, 0}, {220, 300}, {40, 20}},
      {{Type::Right}, {1, 0.5f}, {40, 0}, {200, 300}, {40, 20}},
      {{Type::Left}, {1, 0.5f}, {40, 0}, {160, 300}, {40, 20}},
      {{Type::Left}, {0, 0.5f}, {40, 0}, {200, 300}, {40, 20}},
      {{Type::Width}, {0.5f, 0.5f}, {40, 0}, {200, 300}, {80, 20}},
      {{Type::Width}, {0.5f, 0.5f}, {-30, 0}, {200, 300}, {10, 20}},
      {{Type::Height}, {0.5f, 0.5f}, {0, 15}, {200, 300}, {40, 35}},
      // Steps keep each other's results on the other axis.
      {{Type::Right, Type::Bottom}, {0, 0}, {40, 30}, {240, 270}, {40, 20}},
      {{Type::Width, Type::Height, Type::Left}, {0.25f, 0}, {40, 10}, {190, 300}, {80, 30}},
  };
  for (const auto& c : cases) {
    RectRelation* relation = Relate(c.types, c.pivot);
    EXPECT_TRUE(relation->started);
    EXPECT_EQ(relation->targetStartPosition, (Vector3{200, 300, 0}));
    Grow(c.growth);
    EXPECT_EQ(target->GetLocalPosition().xy(), (Vector2{200, 300})) << "applied on the next frame";
    World::Current().Step();
    std::string what = "types " + std::to_string(c.types.size()) + ", pivot " + std::to_string(c.pivot.x) +
                       ", growth " + std::to_string(c.growth.x) + "," + std::to_string(c.growth.y);
    EXPECT_EQ(target->GetLocalPosition().xy(), c.position) << what;
    EXPECT_EQ(target->GetRect().size(), c.size) << what;
    World::Current().DestroyImmediate(own->GetSceneObject());
    World::Current().DestroyImmediate(target->GetSceneObject());
  }
}

// Growth counts from the first baseline, not from the last size heard. The width goes 100, 140,
// 160 while disabled, then 180; the last step sees 80 of growth, half of it on the right edge,
// hence 240.
TEST_F(RectRelationTest, RealTimeAppliesAtOnceAndTheBaselineIsRecordedOnce) {
  RectRelation* relation = Relate({Type::Right}, {0.5f, 0.5f}, true);
  Grow({40, 0});
  EXPECT_EQ(target->GetLocalPosition().x, 220);
  EXPECT_FALSE(relation->dirty);

  relation->SetEnabled(false);
  Grow({20, 0});  // while disabled the size change is not heard
  EXPECT_EQ(target->GetLocalPosition().x, 220);
  relation->SetEnabled(true);
  EXPECT_EQ(relation->startRect.width, 100) << "no new baseline";
  Grow({20, 0});
  EXPECT_EQ(target->GetLocalPosition().x, 240) << "80 wider than the baseline";
}

TEST_F(RectRelationTest, WithoutABaselineTheTargetStaysWhereItIs) {
  // The target is given only after the first enabling, so no baseline was taken: the whole
  // width would otherwise count as growth.
  SceneObject* label = UIRect::CreateObject("Label", CanvasRect());
  own = static_cast<UIRect*>(label->GetTransform());
  auto* relation = label->AddComponent<RectRelation>();
  target = static_cast<UIRect*>(UIRect::CreateObject("Badge", CanvasRect())->GetTransform());
  target->SetLocalPosition({200, 300, 0});
  relation->target = target;
  relation->types = {Type::Right, Type::Bottom};
  Grow({40, 30});
  World::Current().Step();
  EXPECT_FALSE(relation->started);
  EXPECT_EQ(target->GetLocalPosition().xy(), (Vector2{200, 300}));

  // The next enabling that finds both takes the baseline.
  relation->SetEnabled(false);
  relation->SetEnabled(true);
  EXPECT_TRUE(relation->started);
  // The new baseline already holds the earlier growth, so just these 40 count: half moves the
  // badge to 220, and y stays 300 although Bottom is among the types.
  Grow({40, 0});
  World::Current().Step();
  EXPECT_EQ(target->GetLocalPosition().xy(), (Vector2{220, 300}));
}

}  // namespace
