/*
 * Plays finger input and script calls into Triggers and checks what reaches the View, the group
 * and the scroll container. A Trigger turns pointer events into a report of sender, type and data
 * on its view's handleTrigger, passes clicks on to its group and hands drags to the ScrollRect
 * above it. The fixture records reports as text, while GroupRecorder notes the clicks passed on.
 * Tests that use the finger step the world once after building the scene and before the first
 * touch. The last tests call TriggerEvent directly and cover view lookup, toggles, buttons and
 * sounds.
 */
#include <gtest/gtest.h>

#include "engine/assets/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/InputSimulator.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Toggle.h"
#include "shell/views/Trigger.h"
#include "shell/views/View.h"
#include "tests/shell/views/ViewFixture.h"

using namespace Engine;
using Vestan::Trigger;
using Vestan::TriggerType;
using Vestan::View;

namespace {

using Journal = std::vector<std::string>;

// Stands for a scroll list: takes the clicks its item triggers pass on.
class GroupRecorder : public Behaviour, public PointerClickHandler {
 public:
  static constexpr std::string_view TypeName = "GroupRecorder";
  void OnPointerClick(PointerEventData& e) override {
    // Records the name of the object that was pressed, which shows which trigger the click came
    // from.
    clicks.push_back(e.pointerPress.Get() ? e.pointerPress->GetName() : "none");
  }
  Journal clicks;
};

// Gives each test one full-screen View whose reports are collected as "sender,type,data". An empty
// data string leaves a trailing comma, as in "Hold,OnClick,".
class TriggerTest : public Testing::ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    screen = Place("Screen", {0, 0, 1080, 1920});
    view = screen->AddComponent<View>();
    // The handler holds a pointer to the fixture, so it must not be called once the test object is
    // gone.
    view->handleTrigger.Add([this](SceneObject* sender, const std::string& type, const std::string& data) {
      reports.push_back((sender ? sender->GetName() : "none") + "," + type + "," + data);
    });
  }

  // A raycast-target button under the view, with a trigger that finds the view itself.
  Trigger* Button(const std::string& name, Rect at, TriggerType type, const std::string& data = "") {
    SceneObject* object = Box(name, at, screen->GetTransform());
    auto* trigger = object->AddComponent<Trigger>();
    trigger->type = type;
    trigger->data = data;
    trigger->autoFindView = true;
    return trigger;
  }

  SceneObject* screen = nullptr;
  View* view = nullptr;
  Journal reports;
};

TEST_F(TriggerTest, AClickOnAViewsButtonReachesTheLuaHandlerWithSenderTypeAndData) {
  auto domain = MakeDomain();
  Button("Buy", {100, 100, 300, 100}, TriggerType::OnClick, "gold");
  SetGlobal(*domain, "view", view);
  // The handler is a global because the later chunk must pass the same function to Remove.
  domain->Run(R"(
    handler = function(sender, type, data) record[#record + 1] = sender.name .. ',' .. type .. ',' .. data end
    view.handleTrigger:Add(handler)
  )",
              "setup");
  World::Current().Step();
  InputSimulator::Finger().Tap({200, 150});
  EXPECT_EQ(Record(*domain), (Journal{"Buy,OnClick,gold"}));

  // Unsubscribed, then a failing handler: logged with the arguments, the tap still completes.
  ScopedLogCapture log;
  domain->Run(R"(
    view.handleTrigger:Remove(handler)
    view.handleTrigger:Add(function(sender, type, data) error('handler broke') end)
  )",
              "swap");
  InputSimulator::Finger().Tap({200, 150});
  // The Lua record stays at one entry because its handler was removed, while reports below gains
  // the second tap although the new Lua handler raised an error.
  EXPECT_EQ(Record(*domain).size(), 1u);
  EXPECT_TRUE(log->Contains(LogLevel::Error, "Invoke(3) ERROR!\nBuy (SceneObject)\nOnClick\ngold")) << log->All();
  EXPECT_TRUE(log->Contains(LogLevel::Error, "handler broke"));
  EXPECT_EQ(reports, (Journal{"Buy,OnClick,gold", "Buy,OnClick,gold"}));
}

TEST_F(TriggerTest, LongPressesReportByHoldTimeAndTheGroupHearsEveryRelease) {
  // A release after 0.4 s comes before the first step and is reported as a plain click. Holding
  // for 2.2 s passes the steps at 1.0, 1.5 and 2.0 s, giving three long presses and no click at
  // the end.
  struct Case {
    float seconds;
    Journal expected;
  } cases[] = {
      {0.4f, {"Hold,OnClick,"}},
      {2.2f, {"Hold,OnLongPress,", "Hold,OnLongPress,", "Hold,OnLongPress,"}},
  };
  Trigger* trigger = Button("Hold", {100, 100, 300, 100}, TriggerType::OnLongPress);
  auto* group = SceneObject::Create("List")->AddComponent<GroupRecorder>();
  trigger->group = group;
  World::Current().Step();
  for (const auto& c : cases) {
    reports.clear();
    group->clicks.clear();
    InputSimulator::Finger().Hold({200, 150}, c.seconds);
    EXPECT_EQ(reports, c.expected) << c.seconds;
    // The group gets one click per release, whether the press was short or long.
    EXPECT_EQ(group->clicks, (Journal{"Hold"})) << c.seconds;
    EXPECT_FALSE(trigger->isPress);
    // pressCount still holds its value after the release: 3 after the long hold, 0 after the short
    // one.
    EXPECT_EQ(trigger->pressCount, static_cast<int>(c.expected.size() > 1 ? 3 : 0));
  }
  // The steps fall after about 1.0, 1.5 and 2.0 s of scaled time.
  std::vector<double> times;
  view->handleTrigger.Add([&](SceneObject*, const std::string&, const std::string&) { times.push_back(Time::time()); });
  InputSimulator finger = InputSimulator::Finger();
  double pressedAt = Time::time();
  finger.Press({200, 150});
  // The run must pass the third step at 2.0 s but stop short of a fourth at 2.5 s; at 60 frames a
  // second, 130 frames take about 2.17 s.
  World::Current().Run(130);
  finger.Release();
  ASSERT_EQ(times.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(times[i] - pressedAt, 1.0 + 0.5 * i, 0.05) << i;
}

TEST_F(TriggerTest, DragsArePassedToTheScrollContainerAndSwallowTheClick) {
  // A scroll view behind the buttons takes the drags they pass on.
  SceneObject* scroller = Box("Scroller", {0, 0, 1080, 1920}, screen->GetTransform());
  auto* scroll = scroller->AddComponent<ScrollRect>();
  SceneObject* content = Place("Content", {0, 0, 1080, 1920}, scroller->GetTransform());
  scroll->SetContent(static_cast<UIRect*>(content->GetTransform()));
  // With vertical movement only, no inertia and no limits, the content stays exactly where the
  // finger leaves it, so its position can be checked. It is as large as the scroller, so a limited
  // movement type would pull it back.
  scroll->SetHorizontal(false);
  scroll->SetInertia(false);
  scroll->SetMovementType(ScrollRect::MovementType::Unrestricted);
  Trigger* click = Button("Click", {100, 100, 300, 100}, TriggerType::OnClick);
  click->GetTransform()->SetParent(content->GetTransform(), true);
  Trigger* hold = Button("Hold", {500, 100, 300, 100}, TriggerType::OnLongPress);
  hold->GetTransform()->SetParent(content->GetTransform(), true);
  auto* group = SceneObject::Create("List")->AddComponent<GroupRecorder>();
  click->group = group;
  hold->group = group;
  World::Current().Step();
  // The trigger finds the ScrollRect above its new parent; drags on the button go there.
  EXPECT_EQ(click->dragHandler.Get(), scroll);

  // Ten steps over 300 units are 30 each. The drag begins after the first step, so the content
  // moves 300 - 30 = 270.
  InputSimulator::Finger().Drag({200, 150}, {200, 450}, 10);
  EXPECT_TRUE(reports.empty()) << reports[0];
  EXPECT_TRUE(group->clicks.empty());
  EXPECT_FALSE(click->isDrag);
  // The scroll view follows the finger from where the drag began (one step past the press).
  EXPECT_NEAR(static_cast<UIRect*>(content->GetTransform())->GetAnchoredPosition().y, 270, 1);

  // A drag on a long-press trigger keeps its timer: the long press comes, the release after
  // the drag reports nothing and passes no click.
  InputSimulator finger = InputSimulator::Finger();
  // The first drag moved the content by 270, so the button placed at y 100 to 200 now covers 370
  // to 470, and a press at 450 hits it.
  finger.Press({650, 450});
  finger.MoveTo({650, 500}, 5);
  // Together with the five frames of movement this must pass the first step at 1.0 s but not the
  // second at 1.5 s; 75 frames at 60 a second are 1.25 s.
  World::Current().Run(70);
  finger.Release();
  EXPECT_EQ(reports, (Journal{"Hold,OnLongPress,"}));
  EXPECT_TRUE(group->clicks.empty());
}

TEST_F(TriggerTest, EventSystemsTriggersReportEveryRawPointerEvent) {
  Trigger* trigger = Button("Raw", {100, 100, 300, 300}, TriggerType::EventSystems, "x");
  // The index is added to the data of each report, so "x" arrives as "x#3".
  trigger->groupIndex = 3;
  World::Current().Step();
  // Two steps give two OnDrag reports. The finger stays inside the button, yet no OnPointerClick
  // follows, because the drag cancels the click; OnPointerUp comes before OnEndDrag.
  InputSimulator::Finger().Drag({200, 200}, {250, 250}, 2);
  EXPECT_EQ(reports, (Journal{"Raw,OnPointerDown,x#3", "Raw,OnBeginDrag,x#3", "Raw,OnDrag,x#3", "Raw,OnDrag,x#3",
                              "Raw,OnPointerUp,x#3", "Raw,OnEndDrag,x#3"}));
  reports.clear();
  InputSimulator::Finger().Tap({200, 200});
  EXPECT_EQ(reports, (Journal{"Raw,OnPointerDown,x#3", "Raw,OnPointerUp,x#3", "Raw,OnPointerClick,x#3"}));
  // The trigger keeps the data of the last pointer event, so it can still be read after the tap is
  // over.
  ASSERT_TRUE(trigger->CurrentPointerEventData.has_value());
  EXPECT_EQ(trigger->CurrentPointerEventData->pointerPress.Get(), trigger->GetSceneObject());
}

TEST_F(TriggerTest, TheViewIsFoundOnceUpTheHierarchyOrOnMain) {
  // On the view's own object.
  auto* own = screen->AddComponent<Trigger>();
  own->autoFindView = true;
  // The search starts at the trigger's own object, so a View beside it is found before any parent
  // or "Main" is tried.
  own->TriggerEvent(TriggerType::OnEvent);
  EXPECT_EQ(own->view.Get(), view);

  // Outside any view: the view on the object "Main".
  SceneObject* main = SceneObject::Create("Main");
  auto* mainView = main->AddComponent<View>();
  Journal mainReports;
  mainView->handleTrigger.Add([&](SceneObject*, const std::string& type, const std::string& data) {
    mainReports.push_back(type + "," + data);
  });
  auto* loose = SceneObject::Create("Loose")->AddComponent<Trigger>();
  loose->autoFindView = true;
  loose->TriggerEvent(TriggerType::OnChanged, "v");
  EXPECT_EQ(mainReports, (Journal{"OnChanged,v"}));

  // No view and no search: dropped; the search runs only once.
  auto* silent = SceneObject::Create("Silent")->AddComponent<Trigger>();
  // Without autoFindView no search is made, so the event goes nowhere and raises no error.
  silent->TriggerEvent("d");
  auto* late = SceneObject::Create("Late")->AddComponent<Trigger>();
  late->autoFindView = true;
  // With "Main" inactive the first event finds no view. The search is then used up, so the second
  // event is dropped as well, even though "Main" is active again.
  main->SetActive(false);
  late->TriggerEvent();
  main->SetActive(true);
  late->TriggerEvent();
  EXPECT_EQ(late->view.Get(), nullptr);
  EXPECT_EQ(mainReports.size(), 1u);
  EXPECT_EQ(reports, (Journal{"Screen,OnEvent,"}));
}

TEST_F(TriggerTest, ScriptClicksRunTheControlsOwnClickAndPassTheClickOn) {
  Trigger* toggleTrigger = Button("Option", {100, 100, 100, 100}, TriggerType::OnChanged);
  auto* toggle = toggleTrigger->GetSceneObject()->AddComponent<Toggle>();
  toggle->SetIsOn(false);
  Trigger* buttonTrigger = Button("Ok", {300, 100, 100, 100}, TriggerType::OnClick, "ok");
  int presses = 0;
  // Engine::Button must be qualified because the fixture's own Button method hides the class name.
  buttonTrigger->GetSceneObject()->AddComponent<Engine::Button>()->onClick.Add([&] { ++presses; });
  auto* group = SceneObject::Create("List")->AddComponent<GroupRecorder>();
  toggleTrigger->group = group;
  toggleTrigger->groupIndex = 4;

  // The type passed in holds for this call only: the report says OnClick, while the trigger's own
  // type stays OnChanged. The control's own click runs too and switches the toggle on.
  toggleTrigger->TriggerEvent(TriggerType::OnClick);
  EXPECT_TRUE(toggle->IsOn());
  // Without arguments the trigger uses its own type and data, which gives "Ok,OnClick,ok".
  buttonTrigger->TriggerEvent();
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(reports, (Journal{"Option,OnClick,#4", "Ok,OnClick,ok"}));
  // Only the toggle's trigger has a group, so the button's click is not passed on.
  EXPECT_EQ(group->clicks, (Journal{"Option"}));
  EXPECT_EQ(toggleTrigger->type, TriggerType::OnChanged);

  // The selected state is shown on the toggle.
  toggleTrigger->SetSelected(true);
  EXPECT_TRUE(toggle->IsOn());
  toggleTrigger->SetSelected(false);
  EXPECT_FALSE(toggle->IsOn());
  // Setting the toggle directly does not go through the trigger, so the toggle is now on while the
  // trigger's selected state is still false.
  toggle->SetIsOn(true);
  toggleTrigger->SetSelected(false);  // already false: the toggle is left alone
  EXPECT_TRUE(toggle->IsOn());
}

TEST_F(TriggerTest, SoundsPlayOnlyThroughTheDefaultSource) {
  auto clip = std::make_shared<AudioClip>("click", 1, 8000, std::vector<float>(8000, 0.1f));
  Trigger* trigger = Button("Beep", {100, 100, 100, 100}, TriggerType::OnClick);
  trigger->sound = clip;
  // There is no default source yet, so nothing can play, but the click is still reported.
  trigger->TriggerEvent();
  auto* source = SceneObject::Create("Sound")->AddComponent<AudioSource>();
  EXPECT_FALSE(source->isPlaying());
  // The default source and the default sound are static, so they apply to all triggers and not
  // just to this one.
  Trigger::defaultSoundSource = source;
  trigger->TriggerEvent();
  EXPECT_TRUE(source->isPlaying());
  // Stopping the source first means that the next check sees only what the next event starts.
  source->Stop();
  trigger->sound.reset();
  trigger->TriggerEvent();
  EXPECT_FALSE(source->isPlaying());  // no sound of its own and no default sound
  Trigger::defaultSound = clip;
  trigger->TriggerEvent();
  EXPECT_TRUE(source->isPlaying());
  // All four events were reported, whether or not a sound played.
  EXPECT_EQ(reports.size(), 4u);
}

}  // namespace
