/*
 * Turns touches or the mouse into enter, exit, press, click, drag and scroll calls on scene
 * objects. The PointerEventData kept in pointers_ carries a gesture from frame to frame, and each
 * step reads what earlier steps left in it. A pointer gets its position and raycast first, then
 * its press or release, then hover changes, then the drag; a lifted finger stops after the
 * release. Handlers may destroy objects at any step, so targets are held as weak handles and read
 * again after calls.
 */
#include "engine/ui/PointerModule.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/EventDispatch.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/PointerHandlers.h"
#include "engine/ui/UIRaycaster.h"

namespace Engine {

namespace {
// Release sets the press to none, which moves the object just let go into lastPress, where the
// next press looks for it to count repeated clicks. An unchanged press returns early so that
// lastPress is not overwritten.
void SetPress(PointerEventData& data, SceneObject* press) {
  if (data.pointerPress.Get() == press) return;
  data.lastPress = data.pointerPress;
  data.pointerPress = press;
}

// The object and its ancestors, nearest first, as weak handles (handlers may destroy them).
std::vector<Ref<SceneObject>> Chain(SceneObject* from, SceneObject* stopAt) {
  std::vector<Ref<SceneObject>> chain;
  // The object stopAt is left out of the chain; with none given, the walk runs up to the root.
  for (Transform* t = from ? from->GetTransform() : nullptr; t; t = t->GetParent()) {
    if (stopAt && t->GetSceneObject() == stopAt) break;
    chain.emplace_back(t->GetSceneObject());
  }
  return chain;
}

SceneObject* CommonRoot(SceneObject* a, SceneObject* b) {
  if (!a || !b) return nullptr;
  for (Transform* t = a->GetTransform(); t; t = t->GetParent())
    if (b->GetTransform()->IsChildOf(t)) return t->GetSceneObject();
  return nullptr;
}
}  // namespace

EventSystem* PointerModule::Owner() const { return GetComponent<EventSystem>(); }

PointerEventData& PointerModule::PointerData(int pointerId, bool& created) {
  auto& slot = pointers_[pointerId];
  // The caller learns that the pointer is new, so it can set the position before taking a
  // difference and get a first delta of zero.
  created = !slot;
  if (created) {
    slot = std::make_unique<PointerEventData>(Owner());
    slot->pointerId = pointerId;
  }
  return *slot;
}

const PointerEventData* PointerModule::GetPointerData(int pointerId) const {
  auto it = pointers_.find(pointerId);
  return it == pointers_.end() ? nullptr : it->second.get();
}

bool PointerModule::IsPointerOverGameObject(int pointerId) const {
  const PointerEventData* data = GetPointerData(pointerId);
  return data && data->pointerEnter.Get() != nullptr;
}

void PointerModule::Process() {
  if (Input::touchCount() > 0)
    ProcessTouches();
  else if (Input::mousePresent())
    ProcessMouse();
}

void PointerModule::ProcessTouches() {
  // A copy, so nothing a handler does can change the list while it is walked.
  std::vector<Touch> touches = Input::touches();
  for (const Touch& touch : touches) {
    bool created = false;
    PointerEventData& data = PointerData(touch.fingerId, created);
    // A finger without data counts as pressed whatever its phase, so one first seen when already
    // moving, or even ended, still gets a press before its release.
    bool pressed = created || touch.phase == TouchPhase::Began;
    bool released = touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
    if (created) data.position = touch.position;
    data.delta = pressed ? Vector2{} : touch.position - data.position;
    data.position = touch.position;
    data.button = PointerButton::Left;
    data.scrollDelta = {};
    // A cancelled touch gets an empty hit, so its release finds no object under the finger to
    // click.
    data.pointerCurrentRaycast =
        touch.phase == TouchPhase::Canceled ? RaycastResult{} : UIRaycaster::Raycast(touch.position);
    ProcessPress(data, pressed, released, true);
    if (!released) {
      ProcessMove(data);
      ProcessDrag(data);
    } else {
      // The data reference is dead after this. A finger id that comes back starts with fresh data.
      pointers_.erase(touch.fingerId);
    }
  }
}

void PointerModule::ProcessMouse() {
  bool created = false;
  PointerEventData& left = PointerData(kMouseLeftId, created);
  Vector2 position = Input::mousePosition().xy();
  if (created) left.position = position;
  left.delta = position - left.position;
  left.position = position;
  left.scrollDelta = Input::mouseScrollDelta();
  left.button = PointerButton::Left;
  left.pointerCurrentRaycast = UIRaycaster::Raycast(position);

  // Pointers into the map's data stay good while the other two buttons are added, because each
  // entry owns its data on the heap.
  PointerEventData* buttons[3] = {&left, nullptr, nullptr};
  const int ids[3] = {kMouseLeftId, kMouseRightId, kMouseMiddleId};
  for (int b = 1; b < 3; ++b) {
    PointerEventData& other = PointerData(ids[b], created);
    other.position = left.position;
    other.delta = left.delta;
    other.scrollDelta = left.scrollDelta;
    other.pointerCurrentRaycast = left.pointerCurrentRaycast;
    // Right and middle take over the entered object because ProcessMove runs for the left pointer
    // alone, which keeps one mouse move from sending enter and exit three times.
    other.pointerEnter = left.pointerEnter;
    other.button = static_cast<PointerButton>(b);
    buttons[b] = &other;
  }

  ProcessPress(left, Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0), false);
  ProcessMove(left);
  ProcessDrag(left);
  for (int b = 1; b < 3; ++b) {
    ProcessPress(*buttons[b], Input::GetMouseButtonDown(b), Input::GetMouseButtonUp(b), false);
    ProcessDrag(*buttons[b]);
  }
  if (left.IsScrolling()) {
    SceneObject* taker = EventDispatch::GetEventHandler<ScrollHandler>(left.pointerCurrentRaycast.gameObject.Get());
    EventDispatch::ExecuteHierarchy<ScrollHandler, PointerEventData>(taker, left, &ScrollHandler::OnScroll);
  }
}

void PointerModule::DeselectIfSelectionChanged(SceneObject* over, PointerEventData& data) {
  EventSystem* es = Owner();
  if (!es) return;
  SceneObject* selectable = EventDispatch::GetEventHandler<SelectHandler>(over);
  // This can only clear the selection; choosing a new one is left to the handlers of the press. A
  // press inside the selected object, on a child that takes no selection itself, keeps it.
  if (selectable != es->GetCurrentSelectedGameObject()) es->SetSelectedGameObject(nullptr, &data);
}

void PointerModule::ProcessPress(PointerEventData& data, bool pressed, bool released, bool touch) {
  SceneObject* over = data.pointerCurrentRaycast.gameObject.Get();
  if (pressed) {
    data.eligibleForClick = true;
    data.delta = {};
    data.dragging = false;
    data.useDragThreshold = true;
    data.pressPosition = data.position;
    data.pointerPressRaycast = data.pointerCurrentRaycast;
    DeselectIfSelectionChanged(over, data);
    // A finger has no hover before it lands, so enter is sent here, ahead of pointer down. The
    // mouse gets its enter from ProcessMove.
    if (touch && data.pointerEnter.Get() != over) HandlePointerExitAndEnter(data, over);
    // Deselect, exit and enter handlers have run since the first read and may have destroyed the
    // object; the weak handle then gives none.
    over = data.pointerCurrentRaycast.gameObject.Get();

    SceneObject* newPressed = EventDispatch::ExecuteHierarchy<PointerDownHandler, PointerEventData>(
        over, data, &PointerDownHandler::OnPointerDown);
    // An object that takes clicks but not pointer down still has to become the pressed object,
    // since the release compares the click taker with it.
    if (!newPressed) newPressed = EventDispatch::GetEventHandler<PointerClickHandler>(over);
    double now = Time::realtimeSinceStartup();
    // This has to come before SetPress, which replaces lastPress. Time is measured from press to
    // press: presses of one object at 1.0, 1.2 and 1.6 seconds give counts of 1, 2 and 1.
    if (newPressed && newPressed == data.lastPress.Get() && now - data.clickTime < kMultiClickInterval)
      ++data.clickCount;
    else
      data.clickCount = 1;
    data.clickTime = now;
    SetPress(data, newPressed);
    data.rawPointerPress = over;
    data.pointerDrag = EventDispatch::GetEventHandler<DragHandler>(over);
    if (SceneObject* init = EventDispatch::GetEventHandler<InitializePotentialDragHandler>(over))
      EventDispatch::Execute<InitializePotentialDragHandler, PointerEventData>(
          init, data, &InitializePotentialDragHandler::OnInitializePotentialDrag);
  }
  // However quickly it ended (pressed, moved and let go between two frames), a press that
  // travelled past the threshold is a drag: the drag runs before the release ends it.
  if (released && !data.dragging && PastDragThreshold(data)) ProcessDrag(data);
  // The order is pointer up, click, end drag. The pressed object is read again after pointer up,
  // whose handler may have destroyed it. When the drag taker is the pressed object itself, a drag
  // does not take away the click.
  if (released) {
    EventDispatch::Execute<PointerUpHandler, PointerEventData>(data.pointerPress.Get(), data,
                                                               &PointerUpHandler::OnPointerUp);
    SceneObject* clickTaker = EventDispatch::GetEventHandler<PointerClickHandler>(over);
    SceneObject* press = data.pointerPress.Get();
    if (press && press == clickTaker && data.eligibleForClick)
      EventDispatch::Execute<PointerClickHandler, PointerEventData>(press, data, &PointerClickHandler::OnPointerClick);
    data.eligibleForClick = false;
    SetPress(data, nullptr);
    data.rawPointerPress = nullptr;
    if (data.pointerDrag.Get() && data.dragging)
      EventDispatch::Execute<EndDragHandler, PointerEventData>(data.pointerDrag.Get(), data,
                                                               &EndDragHandler::OnEndDrag);
    data.dragging = false;
    data.pointerDrag = nullptr;
    if (touch) {
      HandlePointerExitAndEnter(data, nullptr);
    } else if (over != data.pointerEnter.Get()) {
      // Whatever the pointer moved onto while pressing elsewhere learns of it now.
      HandlePointerExitAndEnter(data, nullptr);
      HandlePointerExitAndEnter(data, over);
    }
  }
}

void PointerModule::ProcessMove(PointerEventData& data) {
  HandlePointerExitAndEnter(data, data.pointerCurrentRaycast.gameObject.Get());
}

void PointerModule::ProcessDrag(PointerEventData& data) {
  // A pointer held still sends no drag. The press sets delta to zero, so a drag cannot begin in
  // the same frame unless the pointer moves again.
  if (!data.IsPointerMoving() || !data.pointerDrag.Get()) return;
  if (!data.dragging) {
    if (!data.useDragThreshold || PastDragThreshold(data)) {
      // Begin drag handlers still see dragging as false; it turns true once they have returned.
      EventDispatch::Execute<BeginDragHandler, PointerEventData>(data.pointerDrag.Get(), data,
                                                                 &BeginDragHandler::OnBeginDrag);
      data.dragging = true;
    }
  }
  if (!data.dragging) return;
  SceneObject* press = data.pointerPress.Get();
  if (press && press != data.pointerDrag.Get()) {
    // The drag takes the gesture over: the pressed object lets go and will not be clicked.
    EventDispatch::Execute<PointerUpHandler, PointerEventData>(press, data, &PointerUpHandler::OnPointerUp);
    data.eligibleForClick = false;
    SetPress(data, nullptr);
    data.rawPointerPress = nullptr;
  } else if (!press) {
    data.eligibleForClick = false;
  }
  EventDispatch::Execute<DragHandler, PointerEventData>(data.pointerDrag.Get(), data, &DragHandler::OnDrag);
}

bool PointerModule::PastDragThreshold(const PointerEventData& data) const {
  EventSystem* es = Owner();
  float threshold = es ? static_cast<float>(es->GetPixelDragThreshold()) : 10.0f;
  Vector2 moved = data.position - data.pressPosition;
  // Squares are compared, which saves a root. With a threshold of 10, a move of (6, 8) gives 36 +
  // 64 = 100 and counts as past it.
  return Vector2::Dot(moved, moved) >= threshold * threshold;
}

// Between two objects, exit and enter stop below their common ancestor: going from one child of a
// panel to its sibling, the first child exits, the second enters and the panel hears nothing.
void PointerModule::HandlePointerExitAndEnter(PointerEventData& data, SceneObject* newEnter) {
  // This also covers an entered object that was destroyed: its surviving ancestors in hovered get
  // exit here, and the chain of the new object gets enter below.
  if (!newEnter || !data.pointerEnter.Get()) {
    // The list is taken out before the calls, so a handler that causes changes to hovered does not
    // disturb the loop.
    auto hovered = std::move(data.hovered);
    data.hovered.clear();
    for (auto& h : hovered)
      EventDispatch::Execute<PointerExitHandler, PointerEventData>(h.Get(), data, &PointerExitHandler::OnPointerExit);
    if (!newEnter) {
      data.pointerEnter = nullptr;
      return;
    }
  }
  if (data.pointerEnter.Get() == newEnter) return;
  SceneObject* common = CommonRoot(data.pointerEnter.Get(), newEnter);
  for (auto& left : Chain(data.pointerEnter.Get(), common)) {
    EventDispatch::Execute<PointerExitHandler, PointerEventData>(left.Get(), data, &PointerExitHandler::OnPointerExit);
    std::erase_if(data.hovered, [&](const Ref<SceneObject>& h) { return !h || h == left; });
  }
  // Set between the two loops, so exit handlers still see the old object and enter handlers see
  // the new one.
  data.pointerEnter = newEnter;
  for (auto& entered : Chain(newEnter, common)) {
    EventDispatch::Execute<PointerEnterHandler, PointerEventData>(entered.Get(), data,
                                                                  &PointerEnterHandler::OnPointerEnter);
    data.hovered.push_back(entered);
  }
}

void PointerModule::OnDisable() {
  // A gesture cut short still ends: handlers never stay pressed or dragging.
  auto pointers = std::move(pointers_);
  // The local map keeps the data alive during the calls below, while handlers that look a pointer
  // up in the module find none.
  pointers_.clear();
  for (auto& [id, data] : pointers) {
    EventDispatch::Execute<PointerUpHandler, PointerEventData>(data->pointerPress.Get(), *data,
                                                               &PointerUpHandler::OnPointerUp);
    if (data->dragging)
      EventDispatch::Execute<EndDragHandler, PointerEventData>(data->pointerDrag.Get(), *data,
                                                               &EndDragHandler::OnEndDrag);
    HandlePointerExitAndEnter(*data, nullptr);
  }
}

}  // namespace Engine
