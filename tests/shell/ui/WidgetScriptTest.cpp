/*
 * Checks the widgets by two routes: fields filled from a JSON document, and properties, methods
 * and handlers used from Lua. The first test parses a panel, adopts it under the fixture's canvas
 * and compares the component fields, then looks at the defaults of newly added components. The
 * second builds its objects in C++, steps the world once so that the widgets have started, and
 * runs one script whose effects are then checked from C++.
 */
#include <gtest/gtest.h>

#include "engine/document/Document.h"
#include "engine/input/InputSimulator.h"
#include "engine/script/LuaValue.h"
#include "engine/script/ScriptDomain.h"
#include "engine/skeleton/SkeletonGraphic.h"
#include "engine/ui/UITypes.h"
#include "shell/ui/ClickPlay.h"
#include "shell/ui/FlowLayoutGroup.h"
#include "shell/ui/PaintingBoard.h"
#include "shell/ui/RectRelation.h"
#include "shell/ui/WidgetBindings.h"
#include "shell/ui/WidgetTypes.h"
#include "tests/engine/ui/UIFixture.h"

using namespace Engine;
using namespace Vestan::UI;

namespace {

class WidgetScriptTest : public Testing::UITest {
 protected:
  // Documents name their types by strings such as "FlowLayoutGroup", so the registrations have to
  // be in place before a test parses one.
  void SetUp() override {
    UITest::SetUp();
    RegisterUITypes();
    RegisterWidgetTypes();
  }
};

TEST_F(WidgetScriptTest, DocumentsConfigureEveryWidget) {
  // Enum lists are written as numbers, so [1, 5] has to come out as Right and Height. The "fx"
  // reference stands before the component that carries that id, so resolving it cannot depend on
  // the order in the text.
  auto roots = Document::ParseObjects(R"({"objects": [{"name": "Panel", "transform": {"type": "UIRect"},
    "components": [
      {"type": "FlowLayoutGroup", "fields": {"spacing": [4, 6], "padding": [10, 5], "skipInactive": true}},
      {"type": "RectRelation", "fields": {"types": [1, 5], "realTime": true}},
      {"type": "PaintingBoard", "fields": {"thickness": 4, "onlyOneChance": false, "color": [0, 0, 1, 1]}},
      {"type": "ClickPlay", "fields": {"skeleton": {"ref": "fx"}}}],
    "children": [{"name": "Effect", "transform": {"type": "UIRect"},
      "components": [{"type": "SkeletonGraphic", "id": "fx", "fields": {"startingAnimation": "burst"}}]}]}]})",
                                      "panel.json");
  ASSERT_EQ(roots.size(), 1u);
  // The root is moved into the world, so roots[0] must not be used afterwards; panel is a plain
  // pointer to the adopted object.
  SceneObject* panel = World::Current().Adopt(std::move(roots[0]), CanvasRect());
  auto* flow = panel->GetComponent<FlowLayoutGroup>();
  auto* relation = panel->GetComponent<RectRelation>();
  auto* board = panel->GetComponent<PaintingBoard>();
  auto* click = panel->GetComponent<ClickPlay>();
  // Stops the test here if a component is missing, since the lines below dereference all four.
  ASSERT_TRUE(flow && relation && board && click);
  EXPECT_EQ(flow->spacing, (Vector2{4, 6}));
  EXPECT_EQ(flow->padding, (Vector2{10, 5}));
  EXPECT_TRUE(flow->skipInactive);
  EXPECT_EQ(relation->types, (std::vector<RectRelationType>{RectRelationType::Right, RectRelationType::Height}));
  EXPECT_TRUE(relation->realTime);
  EXPECT_EQ(board->thickness, 4);
  EXPECT_FALSE(board->onlyOneChance);
  EXPECT_EQ(board->GetColor(), (Color{0, 0, 1, 1}));
  // The reference must lead to the very component on the child object, not to an equal one.
  EXPECT_EQ(click->skeleton.Get(),
            panel->GetTransform()->Find("Effect")->GetSceneObject()->GetComponent<SkeletonGraphic>());

  // New components have the documented defaults.
  SceneObject* plain = UIRect::CreateObject("Plain", CanvasRect());
  auto* fresh = plain->AddComponent<RectRelation>();
  EXPECT_EQ(fresh->types, (std::vector<RectRelationType>{RectRelationType::Bottom}));
  auto* freshBoard = plain->AddComponent<PaintingBoard>();
  EXPECT_EQ(freshBoard->GetColor(), Color::black());
  EXPECT_EQ(freshBoard->thickness, 2);
  EXPECT_TRUE(freshBoard->onlyOneChance);
}

TEST_F(WidgetScriptTest, TheScriptUsesTheWidgets) {
  ScriptDomain domain;
  WidgetBindings::Install(domain);

  SceneObject* group = UIRect::CreateObject("Group", CanvasRect());
  static_cast<UIRect*>(group->GetTransform())->SetSizeDelta({300, 200});
  group->AddComponent<FlowLayoutGroup>();
  auto* item = static_cast<UIRect*>(UIRect::CreateObject("Item", group->GetTransform())->GetTransform());
  item->SetSizeDelta({100, 20});
  // With the pivot at the top left, the item's local position is that of its top-left corner,
  // which makes the padding directly readable from it.
  item->SetPivot({0, 1});

  SceneObject* label = UIRect::CreateObject("Label", CanvasRect());
  auto* badge = static_cast<UIRect*>(UIRect::CreateObject("Badge", CanvasRect())->GetTransform());
  badge->SetLocalPosition({200, 300, 0});
  // The label is inactive while the relation is added and given its target, so the relation first
  // becomes active with the target already set.
  label->SetActive(false);
  label->AddComponent<RectRelation>()->target = badge;
  label->SetActive(true);

  SceneObject* boardObject = UIRect::CreateObject("Board", CanvasRect());
  boardObject->AddComponent<PaintingBoard>();

  SceneObject* layer = Place("Effects", {0, 0, 1080, 1920});
  auto* effect = static_cast<UIRect*>(UIRect::CreateObject("Effect", layer->GetTransform())->GetTransform());
  // The effect starts hidden, as it should be again after PlayEnd.
  effect->GetSceneObject()->SetActive(false);
  layer->AddComponent<ClickPlay>()->target = effect;
  // The script reads relation.started and expects true, so a frame has to pass before it runs.
  World::Current().Step();

  // The order within the script matters: pointCount is taken before Erase empties the list, and
  // FlushImmediate applies the new padding without waiting for another frame. Results go into
  // globals because the locals end with the chunk.
  domain.Run(R"(
    local flow = Engine.SceneObject.Find('Canvas/Group'):GetComponent('FlowLayoutGroup')
    flow.padding = Engine.Vector2(10, 5)
    flow:FlushImmediate()

    local relation = Engine.SceneObject.Find('Canvas/Label'):GetComponent('RectRelation')
    local T = Vestan.UI.RectRelationType
    relation.types = {T.Right, T.Bottom}
    relationStarted = relation.started
    relation.realTime = true

    local board = Engine.SceneObject.Find('Canvas/Board'):GetComponent('PaintingBoard')
    painted = 0
    board.handlePainted:Add(function() painted = painted + 1 end)
    board.thickness = 4
    board:AddPoint(Engine.Vector2(1, 2))
    board:AddPoint(Engine.Vector2(3, 2))
    pointCount = #board.points
    board:Erase()
    boardRef = board

    local click = Engine.SceneObject.Find('Canvas/Effects'):GetComponent('ClickPlay')
    click:Play(Engine.Vector2(30, 40))
    click:PlayEnd()
    clickStarted = click.handleEnd
  )",
             "widgets");
  // The group is 300 x 200 around its centre, so its top-left corner is at (-150, 100). Padding of
  // (10, 5) moves the item inwards to (-150 + 10, 100 - 5) = (-140, 95).
  EXPECT_EQ(item->GetLocalPosition().xy(), (Vector2{-140, 95}));
  EXPECT_TRUE(domain.Run("return relationStarted", "probe").As<bool>());
  static_cast<UIRect*>(label->GetTransform())->SetSizeDelta({140, 130});
  // Resizing the label is enough to move the badge by (20, -30) from (200, 300); no world step
  // comes between. The script had set realTime and the Right and Bottom relations.
  EXPECT_EQ(badge->GetLocalPosition().xy(), (Vector2{220, 270}));
  EXPECT_EQ(domain.Run("return pointCount", "probe").As<int>(), 2);
  EXPECT_TRUE(boardObject->GetComponent<PaintingBoard>()->points.empty());
  EXPECT_EQ(effect->GetLocalPosition().xy(), (Vector2{30, 40}));
  EXPECT_FALSE(effect->GetSceneObject()->IsActive()) << "PlayEnd hid it again";

  InputSimulator::Finger().Tap({540, 960});
  // The handler was added by a chunk that has long returned and must still be called. The count of
  // 1 is the total for the script's own AddPoint and Erase calls and this tap together.
  EXPECT_EQ(domain.Run("return painted", "probe").As<int>(), 1);
  EXPECT_EQ(boardObject->GetComponent<PaintingBoard>()->thickness, 4);
}

}  // namespace
