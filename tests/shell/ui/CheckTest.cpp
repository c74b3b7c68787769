/*
 * Drives checks, button labels and toggle groups through a stepped World, with simulated taps and
 * drags as the input. CheckTest looks at single checks: their artwork, their labels, and whether a
 * click, a drag or a list selection switches them. CheckGroupTest builds toggles and pages that
 * share indices, selects by index, then compares toggles, controller state and visible pages. On
 * and visible states are read as strings of 1 and 0 in creation order, so one comparison covers
 * the whole set.
 */
#include <gtest/gtest.h>

#include "engine/input/InputSimulator.h"
#include "engine/scene/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "shell/ui/Button.h"
#include "shell/ui/Check.h"
#include "shell/ui/CheckGroup.h"
#include "shell/views/ControlledObject.h"
#include "tests/shell/ui/ScrollListFixture.h"

using namespace Engine;
using Vestan::Trigger;
using Vestan::Support::ControlledObject;
using Vestan::UI::Check;
using Vestan::UI::CheckGroup;

namespace {

class CheckTest : public Testing::ScrollListTest {
 protected:
  // A check with artwork children, off at first.
  Check* MakeCheck(const std::string& name, Rect at, Transform* parent = nullptr) {
    SceneObject* object = Box(name, at, parent);
    auto* check = object->AddComponent<Check>();
    check->SetIsOn(false);
    for (const char* child : {"onIcon", "unIcon", "caption", "one", "On"})
      SceneObject::Create(child, object->GetTransform());
    return check;
  }

  // One digit per child in creation order, 1 for active. "01101" from a MakeCheck object reads:
  // onIcon hidden, unIcon, caption and one shown, On hidden.
  static std::string Artwork(const Check& check) {
    std::string out;
    for (auto& child : check.GetTransform()->Children()) out += child->IsActive() ? "1" : "0";
    return out;
  }
};

// "one" stays active in both states while "On" follows the state, so merely beginning with "on"
// does not make a child switch.
TEST_F(CheckTest, OnAndUnChildrenFollowTheStateFromTheFirstFrame) {
  Check* check = MakeCheck("Sound", {100, 100, 200, 100});
  World::Current().Step();
  // onIcon, unIcon, caption, one, On
  EXPECT_EQ(Artwork(*check), "01101");
  InputSimulator::Finger().Tap({150, 150});
  EXPECT_TRUE(check->IsOn());
  EXPECT_EQ(Artwork(*check), "10111");
  check->SetIsOn(false);
  EXPECT_EQ(Artwork(*check), "01101");
}

TEST_F(CheckTest, LabelsAreFoundOnceAmongActiveDescendants) {
  SceneObject* object = Box("Ok", {100, 100, 200, 100});
  auto* button = object->AddComponent<Vestan::UI::Button>();
  // No Text exists below the button yet, so there is nothing to read or write. This failed search
  // must not be remembered, or the label added later would never be found.
  EXPECT_EQ(button->GetText(), std::nullopt);
  button->SetText("ignored");
  SceneObject* hidden = UIRect::CreateObject("Hidden", object->GetTransform());
  hidden->AddComponent<Text>();
  // The inactive Text is created before Label, so a search that did not skip inactive objects
  // would meet it first.
  hidden->SetActive(false);
  SceneObject* label = UIRect::CreateObject("Label", object->GetTransform());
  auto* text = label->AddComponent<Text>();
  button->SetText("Buy");
  EXPECT_EQ(text->GetText(), "Buy");
  EXPECT_EQ(button->textField.Get(), text);
  EXPECT_EQ(button->GetText(), "Buy");

  Check* check = MakeCheck("Music", {400, 100, 200, 100});
  check->textField = object->GetComponentInChildren<Text>();
  check->SetText("On");
  EXPECT_EQ(text->GetText(), "On");
}

TEST_F(CheckTest, AClickThatEndsADragOnItsTriggerDoesNotFlipIt) {
  SceneObject* scroller = Box("Scroller", {0, 0, 1080, 1920});
  auto* scroll = scroller->AddComponent<ScrollRect>();
  SceneObject* inner = Place("Content", {0, 0, 1080, 1920}, scroller->GetTransform());
  scroll->SetContent(static_cast<UIRect*>(inner->GetTransform()));
  // Content and viewport are the same size, so restricted movement would pull the content back,
  // and inertia would carry it on after the release. Without them the offset comes from the finger
  // alone.
  scroll->SetInertia(false);
  scroll->SetMovementType(ScrollRect::MovementType::Unrestricted);
  // The trigger before the check and after it: the order of the two makes no difference.
  Check* before = MakeCheck("Before", {100, 100, 400, 400}, inner->GetTransform());
  SceneObject* afterObject = Box("After", {600, 100, 400, 400}, inner->GetTransform());
  afterObject->AddComponent<Trigger>();
  Check* after = afterObject->AddComponent<Check>();
  after->SetIsOn(false);
  before->GetSceneObject()->AddComponent<Trigger>();
  World::Current().Step();
  ASSERT_NE(before->trigger.Get(), nullptr);
  ASSERT_NE(after->trigger.Get(), nullptr);

  // Both checks start off. The taps prove that the triggers work and leave the checks on, so a
  // flip by the drags below would show as false.
  InputSimulator::Finger().Tap({200, 200});
  InputSimulator::Finger().Tap({700, 200});
  EXPECT_TRUE(before->IsOn());
  EXPECT_TRUE(after->IsOn());
  // Both drags start and end inside their check's 400 x 400 box, which moves with the content, so
  // the release lands on the trigger that took the press.
  InputSimulator::Finger().Drag({200, 200}, {200, 260}, 3);
  InputSimulator::Finger().Drag({700, 260}, {700, 320}, 3);
  EXPECT_TRUE(before->IsOn());
  EXPECT_TRUE(after->IsOn());
  EXPECT_NEAR(static_cast<UIRect*>(inner->GetTransform())->GetAnchoredPosition().y, 80, 1);
}

TEST_F(CheckTest, ChecksInListItemsAreSwitchedBySelectionNotByClicks) {
  Options options = Items(10);
  options.decorate = [](SceneObject* item) { item->AddComponent<Check>()->SetIsOn(false); };
  MakeList(options);
  auto checkOf = [this](int index) -> Check* {
    for (const auto& item : list->items)
      if (item.open && item.index == index) return item.rect->GetSceneObject()->GetComponent<Check>();
    return nullptr;
  };
  ASSERT_NE(checkOf(2), nullptr);
  World::Current().Step();  // the clones' first frame: each check finds its trigger
  EXPECT_EQ(checkOf(2)->trigger.Get(), list->items[2].trigger.Get());
  InputSimulator::Finger().Tap({540, 1650});
  EXPECT_TRUE(checkOf(2)->IsOn());  // on through the selection, not flipped by the click
  // Selecting the same item again keeps its check on and is still reported, hence "2,#2" twice in
  // selected. A flip would have turned it off.
  InputSimulator::Finger().Tap({540, 1650});
  EXPECT_TRUE(checkOf(2)->IsOn());
  // From y 1650 to 1350 is 300 pixels, three items of 100, so this tap lands on item 5 and its
  // selection switches item 2 off.
  InputSimulator::Finger().Tap({540, 1350});
  EXPECT_FALSE(checkOf(2)->IsOn());
  EXPECT_TRUE(checkOf(5)->IsOn());
  EXPECT_EQ(selected, (std::vector<std::string>{"2,#2", "2,#2", "5,#5"}));
}

class CheckGroupTest : public Testing::ViewTest {
 protected:
  // A group "tabs" with three toggles, all off, and a page per tab shown for its index.
  CheckGroup* MakeGroup(bool chooseOne, bool allowSwitchOff) {
    SceneObject* object = UIRect::CreateObject("tabs");
    // The group stays inactive while it is built, so that its settings, toggles and pages are in
    // place before its first frame, when the first toggle may be chosen.
    object->SetActive(false);
    auto* group = object->AddComponent<CheckGroup>();
    group->chooseOne = chooseOne;
    group->SetAllowSwitchOff(allowSwitchOff);
    for (int i = 0; i < 3; ++i) {
      auto* toggle = SceneObject::Create("tab" + std::to_string(i), object->GetTransform())->AddComponent<Check>();
      toggle->SetIsOn(false);
      toggle->SetGroup(group);
      toggles.push_back(toggle);
      auto* page = SceneObject::Create("page" + std::to_string(i))->AddComponent<ControlledObject>();
      // Page i lists only the state with the text of i, so the visible page tells the controller's
      // state. Pages reach the group through controller->objects, not as its children.
      page->viewStates = std::vector<std::string>{std::to_string(i)};
      group->controller->objects.emplace_back(page);
      pages.push_back(page);
    }
    object->SetActive(true);
    World::Current().Step();
    return group;
  }

  std::string On() const {
    std::string out;
    for (auto* t : toggles) out += t->IsOn() ? "1" : "0";
    return out;
  }
  std::string Pages() const {
    std::string out;
    for (auto* p : pages) out += p->GetSceneObject()->IsActive() ? "1" : "0";
    return out;
  }

  std::vector<Check*> toggles;
  std::vector<ControlledObject*> pages;
};

TEST_F(CheckGroupTest, ChooseOneSelectsTheFirstToggleAtStartAndIgnoresOutOfRange) {
  CheckGroup* group = MakeGroup(true, false);
  EXPECT_EQ(group->controller->name, "tabs");
  EXPECT_EQ(On(), "100");
  EXPECT_EQ(group->controller->GetState(), "0");
  EXPECT_EQ(Pages(), "100");

  group->SetSelectedIndex(2);
  EXPECT_EQ(On(), "001");
  EXPECT_EQ(group->GetSelectedIndex(), 2);
  EXPECT_EQ(group->controller->GetState(), "2");
  EXPECT_EQ(Pages(), "001");
  for (int outside : {-1, 3}) {
    group->SetSelectedIndex(outside);
    EXPECT_EQ(On(), "001") << outside;
    EXPECT_EQ(group->controller->GetState(), "2") << outside;
  }

  // Inactive toggles are not counted: the second toggle is index 0 once the first is hidden.
  toggles[0]->GetSceneObject()->SetActive(false);
  group->SetSelectedIndex(0);
  EXPECT_EQ(On(), "010");
  EXPECT_EQ(group->GetSelectedIndex(), 0);
  // The state holds the counted index, not the place among all three toggles: tab1 is on while the
  // state is "0", the one page0 lists.
  EXPECT_EQ(group->controller->GetState(), "0");
}

TEST_F(CheckGroupTest, WithoutChooseOneTheSelectionMayBeCleared) {
  CheckGroup* group = MakeGroup(false, true);
  // Nothing is forced on; the configured (none) state is applied as it is.
  EXPECT_EQ(On(), "000");
  EXPECT_EQ(group->GetSelectedIndex(), -1);
  EXPECT_EQ(Pages(), "000");
  group->SetSelectedIndex(1);
  EXPECT_EQ(On(), "010");
  EXPECT_EQ(Pages(), "010");
  group->SetSelectedIndex(-1);
  EXPECT_EQ(On(), "000");
  EXPECT_EQ(group->controller->GetState(), std::nullopt);
  EXPECT_EQ(Pages(), "000");

  // Without all-off allowed, an out-of-range index changes nothing.
  group->SetSelectedIndex(1);
  // Index 1 is on before all-off is forbidden, so a selection cleared by the 7 would show as
  // "000".
  group->SetAllowSwitchOff(false);
  group->SetSelectedIndex(7);
  EXPECT_EQ(On(), "010");
  EXPECT_EQ(group->controller->GetState(), "1");
}

}  // namespace
