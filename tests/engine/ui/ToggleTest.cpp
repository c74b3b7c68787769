/*
 * Taps and sets toggles, alone and in groups, and drives a slider, checking both the resulting
 * state and what the listeners were told. The group helper builds three toggles whose listeners
 * log entries such as "t0-" or "t2+", so the order of changes can be compared as well as the
 * outcome. The slider test follows one value through clamping, rounding and the layout of its
 * fill.
 */
#include <gtest/gtest.h>

#include "engine/core/Error.h"
#include "engine/input/InputSimulator.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "tests/engine/ui/UIFixture.h"

using namespace Engine;

namespace {

class ToggleTest : public Testing::UITest {
 protected:
  // Three toggles in a group, side by side at y 100..200; the first one on.
  void MakeGroup(bool allowSwitchOff) {
    group = Place("group", {0, 0, 1080, 400})->AddComponent<ToggleGroup>();
    group->SetAllowSwitchOff(allowSwitchOff);
    for (int i = 0; i < 3; ++i) {
      // The toggles start at x 100, 400 and 700, which leaves gaps of 100 between them.
      SceneObject* o = Box("t" + std::to_string(i), {100.0f + 300 * i, 100, 200, 100}, group->GetTransform());
      Toggle* t = o->AddComponent<Toggle>();
      // A new toggle is on, so it gets its state before it joins; otherwise a later one would
      // arrive switched on and push the first one off. The listener comes last, which keeps the
      // set-up out of the log.
      t->SetIsOn(i == 0);
      t->SetGroup(group);
      // The index is captured by value, because the loop variable is gone by the time a listener
      // runs.
      t->onValueChanged.Add([this, i](bool on) { changes.push_back("t" + std::to_string(i) + (on ? "+" : "-")); });
      toggles.push_back(t);
    }
  }
  std::vector<bool> States() const {
    std::vector<bool> s;
    for (Toggle* t : toggles) s.push_back(t->IsOn());
    return s;
  }
  // Half the width of 200 past the left edge: for i = 2 that is 700 + 100 = 800.
  static Vector2 CentreOf(int i) { return {200.0f + 300 * i, 150}; }

  ToggleGroup* group = nullptr;
  std::vector<Toggle*> toggles;
  std::vector<std::string> changes;
};

TEST_F(ToggleTest, TappingAToggleInAGroupSwitchesTheOthersOff) {
  MakeGroup(false);
  InputSimulator::Finger().Tap(CentreOf(2));
  EXPECT_EQ(States(), (std::vector<bool>{false, false, true}));
  // The toggle that goes off is reported before the one that goes on.
  EXPECT_EQ(changes, (std::vector<std::string>{"t0-", "t2+"}));

  // The last one on stays on: nothing changes, nobody is told.
  changes.clear();
  InputSimulator::Finger().Tap(CentreOf(2));
  EXPECT_EQ(States(), (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(changes.empty());
  EXPECT_TRUE(group->AnyTogglesOn());
  EXPECT_EQ(group->ActiveToggles(), (std::vector<Toggle*>{toggles[2]}));
}

TEST_F(ToggleTest, AGroupThatAllowsAllOffLetsTheLastOneGo) {
  MakeGroup(true);
  InputSimulator::Finger().Tap(CentreOf(0));
  EXPECT_EQ(States(), (std::vector<bool>{false, false, false}));
  EXPECT_FALSE(group->AnyTogglesOn());
  // Going from none on to one on makes no demands on the others.
  toggles[1]->SetIsOn(true);
  EXPECT_EQ(States(), (std::vector<bool>{false, true, false}));
}

TEST_F(ToggleTest, AllOffSilentSwitchesAndRegistration) {
  MakeGroup(false);
  group->SetAllTogglesOff();
  // An explicit request turns the last one off even though a tap may not, and the group's setting
  // stays as it was.
  EXPECT_EQ(States(), (std::vector<bool>{false, false, false}));
  EXPECT_FALSE(group->GetAllowSwitchOff());
  // One entry: the two that were off already report nothing.
  EXPECT_EQ(changes, (std::vector<std::string>{"t0-"}));

  changes.clear();
  toggles[1]->SetIsOnWithoutNotify(true);
  toggles[2]->SetIsOnWithoutNotify(true);
  // A silent switch skips the listeners but not the group's rule, so t2 still turns t1 off.
  EXPECT_EQ(States(), (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(changes.empty());

  // A disabled toggle leaves the group and comes back when enabled, winning if it is on.
  toggles[0]->SetEnabled(false);
  EXPECT_EQ(group->GetToggles().size(), 2u);
  toggles[0]->SetIsOn(true);
  // Two are on at once, since t0 is outside the group while disabled and can't affect t2.
  EXPECT_EQ(States(), (std::vector<bool>{true, false, true}));
  toggles[0]->SetEnabled(true);
  EXPECT_EQ(States(), (std::vector<bool>{true, false, false}));

  // A toggle moved to another group no longer counts in the first.
  auto* other = Place("other", {0, 1000, 10, 10})->AddComponent<ToggleGroup>();
  toggles[0]->SetGroup(other);
  EXPECT_EQ(group->GetToggles(), (std::vector<Toggle*>{toggles[1], toggles[2]}));
  // Both remaining toggles are off; t0 is still on but now belongs to the other group.
  EXPECT_FALSE(group->AnyTogglesOn());
  // Only a member may announce itself to a group.
  EXPECT_THROW(group->NotifyToggleOn(toggles[0]), Error);
}

TEST_F(ToggleTest, AToggleWithoutAGroupFlips) {
  auto* t = Box("solo", {100, 1000, 200, 100})->AddComponent<Toggle>();
  std::vector<bool> seen;
  t->onValueChanged.Add([&](bool on) { seen.push_back(on); });
  EXPECT_TRUE(t->IsOn());
  InputSimulator::Finger().Tap({200, 1050});
  InputSimulator::Finger().Tap({200, 1050});
  // It starts on, so the first tap turns it off and the second turns it on again.
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST_F(ToggleTest, SliderValuesClampRoundAndMoveTheFillAndHandle) {
  SceneObject* track = Box("track", {100, 1500, 500, 40});
  auto* slider = track->AddComponent<Slider>();
  SceneObject* fillArea = Place("fillArea", {100, 1500, 500, 40}, track->GetTransform());
  auto* fill = static_cast<UIRect*>(UIRect::CreateObject("fill", fillArea->GetTransform())->GetTransform());
  // With no size of its own the fill is as wide as its anchors make it: a quarter of the 500 pixel
  // area is 125.
  fill->SetSizeDelta({});
  slider->SetFillRect(fill);
  std::vector<float> values;
  slider->onValueChanged.Add([&](float v) { values.push_back(v); });
  slider->SetMinValue(0);
  slider->SetMaxValue(10);

  slider->SetValue(2.5f);
  EXPECT_FLOAT_EQ(slider->GetNormalizedValue(), 0.25f);
  EXPECT_FLOAT_EQ(fill->GetAnchorMax().x, 0.25f);
  EXPECT_FLOAT_EQ(fill->GetRect().width, 125);
  slider->SetValue(99);
  EXPECT_FLOAT_EQ(slider->GetValue(), 10);
  slider->SetWholeNumbers(true);
  slider->SetValue(3.6f);
  EXPECT_FLOAT_EQ(slider->GetValue(), 4);
  // Listeners hear the value after clamping and rounding: 99 arrives as 10 and 3.6 as 4. Setting
  // the range and whole-number mode added no entries.
  EXPECT_EQ(values, (std::vector<float>{2.5f, 10, 4}));

  // A press on the track sets the value from where the finger is.
  slider->SetWholeNumbers(false);
  // The x is 500, which is 400 of the track's 500 pixels, so 0.8 of the range 0 to 10.
  InputSimulator::Finger().Tap({100 + 500 * 0.8f, 1520});
  EXPECT_NEAR(slider->GetValue(), 8, 1e-3);
  InputSimulator::Finger().Drag({350, 1520}, {225, 1520}, 2);
  // The drag ends at 225, 125 pixels into the track: 0.25 of the range.
  EXPECT_NEAR(slider->GetValue(), 2.5f, 1e-3);
}

}  // namespace
