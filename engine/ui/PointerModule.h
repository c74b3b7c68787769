#pragma once

#include <map>
#include <memory>
#include <string_view>

#include "engine/scene/Behaviour.h"
#include "engine/ui/PointerEventData.h"

namespace Engine {

class EventSystem;

// Turns the frame's input into pointer events on the UI: touches when there are any, else the
// mouse (once a mouse has been seen). For each pointer, on the topmost hit graphic's object,
// bubbling up to the nearest object that takes the event:
// - press: the selection is cleared unless the press is on it; pointer down goes to the
//   nearest taker (which becomes the pressed object; else the nearest click taker does);
//   the nearest drag taker is remembered; "initialize potential drag" goes to its nearest taker;
// - move: once the pointer is more than the event system's drag threshold from its press, the
//   drag taker gets begin drag and then drag on every move; if it is not the pressed object,
//   that one gets pointer up and no click will follow;
// - release: pointer up to the pressed object, a click when released over the same click
//   taker that still may click, then end drag to the drag taker.
// Enter and exit follow the object under the pointer (touches enter at the press and exit at
// the release). The mouse wheel scrolls the nearest scroll taker under the mouse.
class PointerModule : public Behaviour {
 public:
  static constexpr std::string_view TypeName = "PointerModule";
  static constexpr int kMouseLeftId = -1;
  static constexpr int kMouseRightId = -2;
  static constexpr int kMouseMiddleId = -3;
  // Presses of the same object closer than this (seconds) count as one more click.
  static constexpr double kMultiClickInterval = 0.3;

  // One frame of input; the current event system runs it in its update.
  void Process();
  bool IsPointerOverGameObject(int pointerId) const;
  // The pointer's data, or none when the pointer is not known.
  const PointerEventData* GetPointerData(int pointerId) const;

  void OnDisable() override;

 private:
  EventSystem* Owner() const;
  PointerEventData& PointerData(int pointerId, bool& created);
  void ProcessTouches();
  void ProcessMouse();
  void ProcessPress(PointerEventData& data, bool pressed, bool released, bool touch);
  void ProcessMove(PointerEventData& data);
  void ProcessDrag(PointerEventData& data);
  // Whether the pointer is at least the drag threshold away from where it was pressed.
  bool PastDragThreshold(const PointerEventData& data) const;
  void HandlePointerExitAndEnter(PointerEventData& data, SceneObject* newEnter);
  void DeselectIfSelectionChanged(SceneObject* over, PointerEventData& data);

  std::map<int, std::unique_ptr<PointerEventData>> pointers_;
};

}  // namespace Engine
