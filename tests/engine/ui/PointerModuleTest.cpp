/*
 * Drives the UI with simulated fingers and mice and compares the order in which handlers hear of
 * it. The InputSimulator produces device input, the event system's pointer module turns it into
 * presses, clicks, drags, enters and exits, and recorder components append "event:object" strings
 * to the shared UIJournal. Tests compare that journal with an exact list, so both the order and
 * the absence of events count. A test that checks several gestures clears the journal between them
 * or expects a running total.
 */
#include <gtest/gtest.h>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/input/InputSimulator.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventDispatch.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Mask.h"
#include "engine/ui/PointerModule.h"
#include "engine/ui/UIRaycaster.h"
#include "tests/engine/ui/UIFixture.h"

using namespace Engine;
using Testing::PointerRecorder;
using Testing::UIJournal;

namespace {

// Takes presses and clicks only.
class ClickRecorder : public Behaviour, public PointerDownHandler, public PointerUpHandler, public PointerClickHandler {
 public:
  static constexpr std::string_view TypeName = "ClickRecorder";
  void OnPointerDown(PointerEventData&) override { Note("down"); }
  void OnPointerUp(PointerEventData&) override { Note("up"); }
  void OnPointerClick(PointerEventData&) override { Note("click"); }
  // The object's name is part of the entry, so the journal shows which object in a hierarchy took
  // the event, not just that one did.
  void Note(const char* w) { UIJournal().push_back(std::string(w) + ":" + GetSceneObject()->GetName()); }
};

// Takes drags only, and is told of potential drags.
class DragRecorder : public Behaviour,
                     public InitializePotentialDragHandler,
                     public BeginDragHandler,
                     public DragHandler,
                     public EndDragHandler {
 public:
  static constexpr std::string_view TypeName = "DragRecorder";
  void OnInitializePotentialDrag(PointerEventData&) override { Note("init"); }
  void OnBeginDrag(PointerEventData& e) override {
    Note("begin");
    // Kept to show that the begin event carries the pointer's position at that moment, not the
    // place of the press.
    beganAt = e.position;
  }
  // Counted rather than journalled, so the expected lists do not depend on how many moves a drag
  // has.
  void OnDrag(PointerEventData&) override { ++drags; }
  void OnEndDrag(PointerEventData&) override { Note("end"); }
  void Note(const char* w) { UIJournal().push_back(std::string(w) + ":" + GetSceneObject()->GetName()); }
  int drags = 0;
  Vector2 beganAt;
};

using Journal = std::vector<std::string>;

struct PressProbe : Behaviour, PointerDownHandler {
  static constexpr std::string_view TypeName = "PressProbe";
  std::function<void()> onDown;
  // onDown must be set before the first press: calling an empty std::function throws.
  void OnPointerDown(PointerEventData&) override { onDown(); }
};

class PointerModuleTest : public Testing::UITest {};

TEST_F(PointerModuleTest, ATapClicksTheTopmostGraphicOnly) {
  SceneObject* below = Box("below", {0, 0, 500, 500});
  SceneObject* above = Box("above", {100, 100, 500, 500});  // a later sibling draws on top
  SceneObject* panel = Box("panel", {600, 0, 400, 400});
  // The rectangle is in the same coordinates as the panel's, not relative to it: the tap at
  // 750,150 hits it.
  SceneObject* inner = Box("inner", {700, 100, 100, 100}, panel->GetTransform());
  // Every box records, so an event that also reached the box underneath or the parent would show
  // up as an extra entry.
  for (SceneObject* o : {below, above, panel, inner}) o->AddComponent<ClickRecorder>();

  struct Case {
    Vector2 at;
    Journal expected;
  } cases[] = {
      {{50, 50}, {"down:below", "up:below", "click:below"}},
      {{200, 200}, {"down:above", "up:above", "click:above"}},
      {{750, 150}, {"down:inner", "up:inner", "click:inner"}},
      {{650, 350}, {"down:panel", "up:panel", "click:panel"}},
      {{1050, 1900}, {}},
  };
  for (const auto& c : cases) {
    UIJournal().clear();
    InputSimulator::Finger().Tap(c.at);
    EXPECT_EQ(UIJournal(), c.expected) << c.at.x << "," << c.at.y;
  }

  // Released elsewhere: pressed and let go, but no click.
  UIJournal().clear();
  InputSimulator finger = InputSimulator::Finger();
  finger.Press({50, 50});
  finger.PostMove({900, 1500});  // one jump: no drag taker here anyway
  World::Current().Step();
  finger.Release();
  // The release goes to the object that was pressed, wherever the pointer is by then; a click also
  // needs the pointer to be still over it.
  EXPECT_EQ(UIJournal(), (Journal{"down:below", "up:below"}));
}

TEST_F(PointerModuleTest, EventsBubbleToTheNearestHandlerAndSkipNonTargets) {
  SceneObject* button = Box("button", {100, 100, 300, 100});
  button->AddComponent<ClickRecorder>();
  SceneObject* icon = Box("icon", {120, 120, 50, 50}, button->GetTransform());
  (void)icon;
  // A label on top that is not a raycast target lets the pointer through.
  SceneObject* label = Box("label", {100, 100, 300, 100});
  // The label is made after the button and covers it, so without this it would take the tap.
  label->GetComponent<Image>()->SetRaycastTarget(false);
  label->AddComponent<ClickRecorder>();

  InputSimulator::Finger().Tap({130, 130});
  EXPECT_EQ(UIJournal(), (Journal{"down:button", "up:button", "click:button"}));
  // The raycast reports the icon that was hit; finding the handler on its parent is a separate
  // step of the dispatch.
  EXPECT_EQ(UIRaycaster::Raycast({130, 130}).gameObject.Get(), icon);

  // A disabled handler does not take events: they go further up (here: nowhere).
  UIJournal().clear();
  button->GetComponent<ClickRecorder>()->SetEnabled(false);
  InputSimulator::Finger().Tap({130, 130});
  EXPECT_TRUE(UIJournal().empty());
}

// The item takes presses and its parent takes drags, as in a scrolling list of buttons. The press
// is given to the item at once and the list only hears of a potential drag; whether it becomes a
// click or a drag is decided by how far the pointer moves.
TEST_F(PointerModuleTest, ADragPastTheThresholdGoesToTheDragTakerAndCancelsTheClick) {
  SceneObject* list = Box("list", {0, 0, 1080, 1000});
  auto* drag = list->AddComponent<DragRecorder>();
  SceneObject* item = Box("item", {100, 100, 400, 100}, list->GetTransform());
  item->AddComponent<ClickRecorder>();

  // Nine pixels: still a click.
  InputSimulator::Finger().Drag({200, 150}, {200, 159}, 3);
  EXPECT_EQ(UIJournal(), (Journal{"down:item", "init:list", "up:item", "click:item"}));
  EXPECT_EQ(drag->drags, 0);

  // Past ten pixels the list takes over; the item is let go at once and never clicked.
  UIJournal().clear();
  InputSimulator finger = InputSimulator::Finger();
  finger.Press({200, 150});
  // Six pixels from the press: under the threshold, so the journal must not change yet.
  finger.MoveTo({200, 156});
  EXPECT_EQ(UIJournal(), (Journal{"down:item", "init:list"}));
  // Sixteen pixels from the press. The list's begin comes before the item's up, and that early up
  // is what rules out a click later.
  finger.MoveTo({200, 166});
  EXPECT_EQ(UIJournal(), (Journal{"down:item", "init:list", "begin:list", "up:item"}));
  EXPECT_EQ(drag->beganAt, (Vector2{200, 166}));
  finger.MoveTo({200, 400}, 5);
  finger.Release();
  EXPECT_EQ(UIJournal(), (Journal{"down:item", "init:list", "begin:list", "up:item", "end:list"}));
  // One drag from the move that passed the threshold, plus five from the steps of the last move.
  EXPECT_EQ(drag->drags, 6);
}

TEST_F(PointerModuleTest, ADragPressedMovedAndReleasedBetweenTwoFramesIsStillADrag) {
  SceneObject* list = Box("list", {0, 0, 1080, 1000});
  auto* drag = list->AddComponent<DragRecorder>();
  SceneObject* item = Box("item", {100, 100, 400, 100}, list->GetTransform());
  item->AddComponent<ClickRecorder>();
  for (bool mouse : {false, true}) {
    SCOPED_TRACE(mouse ? "mouse" : "finger");
    UIJournal().clear();
    drag->drags = 0;
    // A quick flick: the device reports all three before the next frame samples it.
    InputSimulator pointer = mouse ? InputSimulator::Mouse() : InputSimulator::Finger();
    // The Post calls only queue input and run no frame, so the press, the move and the release all
    // wait for the first frame of Run.
    pointer.PostPress({200, 150});
    pointer.PostMove({200, 400});
    pointer.PostRelease();
    World::Current().Run(3);
    EXPECT_EQ(UIJournal(), (Journal{"down:item", "init:list", "begin:list", "up:item", "end:list"}));
    // The whole 250-pixel move arrives as a single step, so there is one drag event and the drag
    // begins at the end point.
    EXPECT_EQ(drag->drags, 1);
    EXPECT_EQ(drag->beganAt, (Vector2{200, 400}));
  }
}

TEST_F(PointerModuleTest, OneHandlerOfPressAndDragStillGetsTheClickAfterItsDrag) {
  // Controls that take both (a pointer trigger) see the click that ends their drag and can
  // tell it by the event's dragging flag.
  SceneObject* trigger = Box("trigger", {100, 100, 400, 400});
  auto* recorder = trigger->AddComponent<PointerRecorder>();
  // Four steps of 25 pixels: the first already passes the threshold, so it brings both the begin
  // and a drag. The up is not sent early here, because the object that was pressed is also the one
  // being dragged.
  InputSimulator::Finger().Drag({200, 200}, {300, 200}, 4);
  Journal expected = {"down:trigger", "begin:trigger", "drag:trigger",  "drag:trigger", "drag:trigger",
                      "drag:trigger", "up:trigger",    "click:trigger", "end:trigger"};
  EXPECT_EQ(UIJournal(), expected);
  EXPECT_TRUE(recorder->clickWhileDragging);

  // Released off the object: no click, but the drag still ends.
  UIJournal().clear();
  InputSimulator::Finger().Drag({200, 200}, {900, 1500}, 2);
  EXPECT_EQ(UIJournal(),
            (Journal{"down:trigger", "begin:trigger", "drag:trigger", "drag:trigger", "up:trigger", "end:trigger"}));
}

TEST_F(PointerModuleTest, EnterAndExitFollowTheMouseAndTouches) {
  SceneObject* panel = Box("panel", {0, 0, 500, 500});
  SceneObject* child = Box("child", {100, 100, 100, 100}, panel->GetTransform());
  SceneObject* other = Box("other", {600, 0, 100, 100});
  // The recorder notes enters and exits only when told to, which keeps them out of the other
  // tests' journals.
  for (SceneObject* o : {panel, child, other}) o->AddComponent<PointerRecorder>()->noteEnterExit = true;

  InputSimulator mouse = InputSimulator::Mouse();
  mouse.MoveTo({50, 50});
  mouse.MoveTo({150, 150});
  mouse.MoveTo({650, 50});
  mouse.MoveTo({1000, 1000});
  // Moving from the panel to its child enters the child without leaving the panel, since the
  // pointer is still within the hierarchy. Leaving both runs from the child outwards.
  EXPECT_EQ(UIJournal(),
            (Journal{"enter:panel", "enter:child", "exit:child", "exit:panel", "enter:other", "exit:other"}));
  EXPECT_FALSE(eventSystem->IsPointerOverGameObject());
  mouse.MoveTo({650, 50});
  EXPECT_TRUE(eventSystem->IsPointerOverGameObject());

  // A finger enters at its press and leaves at its release.
  UIJournal().clear();
  InputSimulator::Finger(4).Tap({150, 150});
  // The finger lands on both at once, so the enters run from the child outwards too, and they come
  // before the down.
  EXPECT_EQ(UIJournal(), (Journal{"enter:child", "enter:panel", "down:child", "up:child", "click:child", "exit:child",
                                  "exit:panel"}));
}

TEST_F(PointerModuleTest, MasksHideWhatIsOutsideThem) {
  SceneObject* viewport = Place("viewport", {0, 0, 500, 500});
  viewport->AddComponent<Mask>();
  SceneObject* inside = Box("inside", {100, 100, 100, 100}, viewport->GetTransform());
  SceneObject* outside = Box("outside", {100, 600, 100, 100}, viewport->GetTransform());
  EXPECT_EQ(UIRaycaster::Raycast({150, 150}).gameObject.Get(), inside);
  // The point lies inside the outside box, which covers y from 600 to 700, but beyond the
  // viewport's mask, which ends at 500.
  EXPECT_FALSE(UIRaycaster::Raycast({150, 650}).IsValid());
  // Only an enabled mask cuts off hits; with it disabled the same point reaches the box.
  viewport->GetComponent<Mask>()->SetEnabled(false);
  EXPECT_EQ(UIRaycaster::Raycast({150, 650}).gameObject.Get(), outside);
}

TEST_F(PointerModuleTest, CanvasesAreHitInTheirDrawingOrder) {
  SceneObject* base = Box("base", {0, 0, 1080, 1920});
  // A second overlay with a higher sorting order is on top, though the first is made later.
  SceneObject* popupCanvas = UIRect::CreateObject("Popup");
  auto* popup = popupCanvas->AddComponent<Canvas>();
  // The popup's 5 beats the 1 given to the fixture's canvas below, so sorting order decides which
  // canvas is hit first.
  popup->SetSortingOrder(5);
  SceneObject* dialog = Place("dialog", {100, 100, 200, 200}, popupCanvas->GetTransform());
  dialog->AddComponent<Image>();
  canvas->SetSortingOrder(1);
  EXPECT_EQ(UIRaycaster::Raycast({150, 150}).gameObject.Get(), dialog);
  EXPECT_EQ(UIRaycaster::Raycast({500, 500}).gameObject.Get(), base);

  // A canvas drawn by a camera is below every overlay.
  auto* camera = SceneObject::Create("UICamera")->AddComponent<Camera>();
  popup->SetRenderMode(Canvas::RenderMode::ScreenSpaceCamera);
  popup->SetWorldCamera(camera);
  EXPECT_EQ(UIRaycaster::Raycast({150, 150}).gameObject.Get(), base);
  // Results run from the topmost down: base on the overlay comes first, and the dialog is still
  // hit, now behind it.
  std::vector<RaycastResult> all = UIRaycaster::RaycastAll({150, 150});
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].gameObject.Get(), dialog);
  // Without a live camera it is an overlay again.
  camera->SetEnabled(false);
  EXPECT_EQ(UIRaycaster::Raycast({150, 150}).gameObject.Get(), dialog);
}

TEST_F(PointerModuleTest, PressingSelectsAndAnInputFieldTakesTheFocusAfterThePress) {
  SceneObject* field = Box("field", {100, 100, 600, 100});
  auto* input = field->AddComponent<InputField>();
  std::vector<std::string> ended;
  input->onEndEdit.Add([&](std::string text) { ended.push_back(text); });
  // Starts as true so that the check below fails if the probe never runs.
  bool focusedDuringPress = true;
  field->AddComponent<PressProbe>()->onDown = [&] { focusedDuringPress = input->IsFocused(); };
  SceneObject* button = Box("button", {100, 500, 300, 100});
  button->AddComponent<Button>();

  InputSimulator::Finger().Tap({200, 150});
  // Focus comes only after the press has been handed out, so a handler of that press still sees
  // the field unfocused.
  EXPECT_FALSE(focusedDuringPress);
  EXPECT_EQ(eventSystem->GetCurrentSelectedGameObject(), field);
  EXPECT_TRUE(input->IsFocused());

  input->SetText("hello");
  InputSimulator::Finger().Tap({200, 550});
  EXPECT_EQ(eventSystem->GetCurrentSelectedGameObject(), button);
  EXPECT_FALSE(input->IsFocused());
  // Selecting the button takes the focus from the field, and that ends the edit once, with the
  // text it held.
  EXPECT_EQ(ended, (std::vector<std::string>{"hello"}));

  // A press on nothing clears the selection.
  InputSimulator::Finger().Tap({1000, 1800});
  EXPECT_EQ(eventSystem->GetCurrentSelectedGameObject(), nullptr);
}

TEST_F(PointerModuleTest, ButtonsClickOnTheLeftButtonWhenInteractable) {
  SceneObject* object = Box("ok", {100, 100, 300, 100});
  auto* button = object->AddComponent<Button>();
  int clicks = 0;
  button->onClick.Add([&] { ++clicks; });
  InputSimulator::Mouse(0).Tap({200, 150});
  // The second mouse button goes through the same press and release on the same spot but must not
  // raise onClick.
  InputSimulator::Mouse(1).Tap({200, 150});
  EXPECT_EQ(clicks, 1);
  button->SetInteractable(false);
  InputSimulator::Finger().Tap({200, 150});
  EXPECT_EQ(clicks, 1);
  button->SetInteractable(true);
  InputSimulator::Finger().Tap({200, 150});
  EXPECT_EQ(clicks, 2);
}

TEST_F(PointerModuleTest, QuickSecondPressesOfTheSameObjectCountClicks) {
  auto* recorder = Box("target", {0, 0, 300, 300})->AddComponent<PointerRecorder>();
  InputSimulator mouse = InputSimulator::Mouse();
  mouse.Tap({10, 10});
  mouse.Tap({10, 10});
  EXPECT_EQ(recorder->lastClickCount, 2);
  // The 30 idle frames are long enough for the next press to start a new count at 1.
  World::Current().Run(30);
  mouse.Tap({10, 10});
  EXPECT_EQ(recorder->lastClickCount, 1);
}

TEST_F(PointerModuleTest, AFailingHandlerIsLoggedAndTheGestureGoesOn) {
  SceneObject* object = Box("bad", {100, 100, 300, 300});
  auto* button = object->AddComponent<Button>();
  // Added before the counting callback, so its exception is what keeps the count at zero.
  button->onClick.Add([] { throw Error("handler broke"); });
  int clicks = 0;
  button->onClick.Add([&] { ++clicks; });
  object->AddComponent<ClickRecorder>();
  ScopedLogCapture log;
  InputSimulator::Finger().Tap({200, 200});
  EXPECT_TRUE(log->Contains(LogLevel::Error, "UI event handler Button on 'bad' failed: handler broke"));
  // The recorder sits on the same object as the failing button and still gets its click: the
  // exception is caught for each handler, not for the whole event.
  EXPECT_EQ(UIJournal(), (Journal{"down:bad", "up:bad", "click:bad"}));
  // The failing callback stops the button's own raise, as a raise does.
  EXPECT_EQ(clicks, 0);
}

TEST_F(PointerModuleTest, HandlersMayDestroyWhatThePointerIsOn) {
  SceneObject* doomed = Box("doomed", {100, 100, 300, 300});
  // The lambda copies the pointer, and the object is destroyed while its own click is still being
  // handled.
  doomed->AddComponent<Button>()->onClick.Add([doomed] { Destroy(doomed); });
  SceneObject* list = Box("list", {0, 0, 1080, 1000});
  // The list was made after doomed and would lie on top of it; moving it to the front of the
  // sibling order puts it underneath, so the tap reaches the button.
  list->GetTransform()->SetAsFirstSibling();
  list->AddComponent<DragRecorder>();
  // A Ref turns false once its object is destroyed, so it can be tested where the raw pointer
  // could not be used any more.
  Ref<SceneObject> alive(doomed);
  InputSimulator::Finger().Tap({200, 200});
  EXPECT_FALSE(alive);
  // The next gesture starts clean, on what is now under the pointer.
  UIJournal().clear();
  InputSimulator::Finger().Drag({200, 200}, {200, 300}, 2);
  // No entry for doomed may appear, which shows that the module kept nothing from the gesture that
  // destroyed it.
  EXPECT_EQ(UIJournal(), (Journal{"init:list", "begin:list", "end:list"}));
}

TEST_F(PointerModuleTest, DisablingThePointerModuleEndsAGestureInProgress) {
  SceneObject* trigger = Box("trigger", {100, 100, 400, 400});
  trigger->AddComponent<PointerRecorder>();
  InputSimulator finger = InputSimulator::Finger();
  finger.Press({200, 200});
  finger.MoveTo({300, 200});
  eventSystem->GetPointerModule()->SetEnabled(false);
  // Disabling sends the up and the end drag straight away, so no handler is left believing it is
  // still held. There is no click, although the pointer is over the trigger.
  EXPECT_EQ(UIJournal(), (Journal{"down:trigger", "begin:trigger", "drag:trigger", "up:trigger", "end:trigger"}));
  finger.Release();
  // The real release comes after the gesture has ended and must add nothing to the five entries.
  EXPECT_EQ(UIJournal().size(), 5u);
}

TEST_F(PointerModuleTest, OnlyTheCurrentEventSystemProcessesInput) {
  auto* second = SceneObject::Create("Second")->AddComponent<EventSystem>();
  // Creating a second event system does not replace the current one.
  EXPECT_EQ(EventSystem::current(), eventSystem);
  Box("b", {0, 0, 100, 100})->AddComponent<ClickRecorder>();
  InputSimulator::Finger().Tap({50, 50});
  // One tap is down, up and click; if both systems handled it there would be six entries.
  EXPECT_EQ(UIJournal().size(), 3u);
  EventSystem::SetCurrent(second);
  EXPECT_EQ(EventSystem::current(), second);
  eventSystem->SetEnabled(false);
  InputSimulator::Finger().Tap({50, 50});
  // Three more from the second system alone, which takes over once it is made current.
  EXPECT_EQ(UIJournal().size(), 6u);
}

}  // namespace
