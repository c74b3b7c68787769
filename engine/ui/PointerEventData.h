#pragma once

#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/scene/SceneObject.h"

namespace Engine {

class EventSystem;

// The mouse button a pointer event is about; touches are the left button.
enum class PointerButton { Left = 0, Right = 1, Middle = 2 };

// What a pointer hit: the topmost raycast-target graphic's object, none when nothing.
struct RaycastResult {
  Ref<SceneObject> gameObject;
  Vector2 screenPosition;
  bool IsValid() const { return gameObject.Get() != nullptr; }
};

// What every UI event carries: the event system it happens in.
class BaseEventData {
 public:
  explicit BaseEventData(EventSystem* eventSystem) : eventSystem_(eventSystem) {}
  virtual ~BaseEventData() = default;
  EventSystem* GetEventSystem() const { return eventSystem_; }
  // The event system's current selection.
  SceneObject* GetSelectedObject() const;

 private:
  EventSystem* eventSystem_;
};

// One pointer (a finger or a mouse button) as the pointer module sees it. Objects are weak
// handles: one destroyed by a handler reads as none.
class PointerEventData : public BaseEventData {
 public:
  // For the current event system by default (none when there is none).
  PointerEventData();
  explicit PointerEventData(EventSystem* eventSystem) : BaseEventData(eventSystem) {}

  int pointerId = -1;  // finger id; the mouse buttons are -1, -2, -3
  PointerButton button = PointerButton::Left;
  Vector2 position;       // screen pixels from the bottom-left corner
  Vector2 delta;          // since the last frame
  Vector2 pressPosition;  // where the press began
  Vector2 scrollDelta;
  int clickCount = 0;
  double clickTime = 0;  // real time of the last press
  bool eligibleForClick = false;
  bool dragging = false;
  bool useDragThreshold = true;  // a handler of "initialize potential drag" may turn it off

  Ref<SceneObject> pointerEnter;     // the object the pointer is over
  Ref<SceneObject> pointerPress;     // the object that took the press (the pressed object)
  Ref<SceneObject> rawPointerPress;  // the object hit at the press, handler or not
  Ref<SceneObject> lastPress;        // the pressed object of the previous press
  Ref<SceneObject> pointerDrag;      // the object that takes the drag
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  std::vector<Ref<SceneObject>> hovered;  // the objects told of the pointer entering

  bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }
  bool IsScrolling() const { return scrollDelta.x != 0 || scrollDelta.y != 0; }
};

}  // namespace Engine
