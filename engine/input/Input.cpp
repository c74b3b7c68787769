/*
 * Turns device events that arrive at any moment into touch and button state that changes once per
 * sample. Post queues events and makes sure the current world runs Sample, which first clears the
 * previous frame's changes and then applies queued events in order until one has to wait. The
 * getters read the result from a single state object that all the functions here share.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <deque>
#include <string>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/scene/World.h"

namespace Engine {

namespace {
struct InputState {
  std::deque<InputEvent> queue;
  std::vector<Touch> touches;
  Vector2 mousePosition;
  Vector2 mouseDelta;
  Vector2 scrollDelta;
  // held lasts from press to release, while down and up mark only the sample in which the change
  // was applied.
  bool held[Input::kMouseButtons] = {};
  bool down[Input::kMouseButtons] = {};
  bool up[Input::kMouseButtons] = {};
  bool mouseSeen = false;
  // The newest reading handed in. Sample copies it into gyro, so of several readings between two
  // samples only the last one shows.
  GyroscopeReading gyroReading;
  Gyroscope gyro;
  World* sampledBy = nullptr;  // the world whose input phase samples us
};

InputState& State() {
  static InputState state;
  // A static initializer runs once, so the reset hook is registered on first use and not on each
  // call. The hook assigns over the same object, so a reference from gyro() stays valid, and it
  // clears sampledBy, which makes the next EnsureSampling register again.
  static bool registered = ResetRegistry::Add("Input", [] { State() = InputState{}; });
  (void)registered;
  return state;
}

bool ValidButton(int button) { return button >= 0 && button < Input::kMouseButtons; }

// The pointer leads into s.touches, so it must not be kept across a push_back or an erase.
Touch* FindTouch(InputState& s, int fingerId) {
  for (auto& t : s.touches)
    if (t.fingerId == fingerId) return &t;
  return nullptr;
}

// Applies one event to this frame's state; false when it must wait for the next frame (it
// would undo a press or release seen in this same frame).
bool Apply(InputState& s, const InputEvent& e, std::vector<int>& endedThisFrame) {
  using Kind = InputEvent::Kind;
  switch (e.kind) {
    case Kind::TouchDown: {
      if (Touch* t = FindTouch(s, e.id)) {
        // A second down of a finger that is down is a move.
        if (t->phase == TouchPhase::Began || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled)
          return false;
        // Moves add up within a frame: going from x 10 to 15 and then to 30 gives a delta of 20,
        // not just the last step of 15.
        t->deltaPosition += e.position - t->position;
        t->position = e.position;
        if (t->phase != TouchPhase::Began && !(t->deltaPosition == Vector2{})) t->phase = TouchPhase::Moved;
        return true;
      }
      if (std::find(endedThisFrame.begin(), endedThisFrame.end(), e.id) != endedThisFrame.end()) return false;
      s.touches.push_back({e.id, e.position, {}, TouchPhase::Began});
      return true;
    }
    case Kind::TouchMove: {
      Touch* t = FindTouch(s, e.id);
      if (!t) return true;  // a move of a finger that is not down: nothing to move
      // The frame a finger lands in sees it where it landed (where a drag starts from).
      if (t->phase == TouchPhase::Began || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled)
        return false;
      t->deltaPosition += e.position - t->position;
      t->position = e.position;
      // Once Moved, the phase stays so for this frame even if a later move brings the total back
      // to zero.
      if (t->phase != TouchPhase::Began && !(t->deltaPosition == Vector2{})) t->phase = TouchPhase::Moved;
      return true;
    }
    case Kind::TouchUp:
    case Kind::TouchCancel: {
      Touch* t = FindTouch(s, e.id);
      if (!t) return true;
      if (t->phase == TouchPhase::Began || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled)
        return false;
      // The touch stays listed with its final phase so that this frame can see it, and the next
      // Sample removes it. Movement already gathered in this frame is kept.
      t->phase = e.kind == Kind::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
      endedThisFrame.push_back(e.id);
      return true;
    }
    case Kind::MouseMove:
      // A press or release is seen where it happened; moving on waits for the next frame.
      if (std::any_of(std::begin(s.down), std::end(s.down), [](bool b) { return b; }) ||
          std::any_of(std::begin(s.up), std::end(s.up), [](bool b) { return b; }))
        return false;
      s.mouseDelta += e.position - s.mousePosition;
      s.mousePosition = e.position;
      return true;
    case Kind::MouseDown:
      if (!ValidButton(e.id)) {
        Log::WarningFormat("Input: mouse button {0} is not one of 0, 1, 2; ignored", e.id);
        return true;
      }
      // A button shows at most one change per sample, so a queued down, up, down takes three
      // samples.
      if (s.down[e.id] || s.up[e.id]) return false;
      // A down for a button that is already held is used up without a second down flag.
      if (!s.held[e.id]) {
        s.held[e.id] = true;
        s.down[e.id] = true;
      }
      return true;
    case Kind::MouseUp:
      if (!ValidButton(e.id)) return true;
      if (s.down[e.id] || s.up[e.id]) return false;
      if (s.held[e.id]) {
        s.held[e.id] = false;
        s.up[e.id] = true;
      }
      return true;
    case Kind::Scroll:
      s.scrollDelta += e.delta;
      return true;
  }
  // A kind outside the enum counts as handled, so it cannot block the queue.
  return true;
}
}  // namespace

int Input::touchCount() { return static_cast<int>(State().touches.size()); }

Touch Input::GetTouch(int index) {
  auto& touches = State().touches;
  if (index < 0 || index >= static_cast<int>(touches.size()))
    throw Error(
        Log::Format("Input.GetTouch: index {0} is outside the {1} touches of this frame", index, touches.size()));
  return touches[index];
}

const std::vector<Touch>& Input::touches() { return State().touches; }

bool Input::mousePresent() { return State().mouseSeen; }
Vector3 Input::mousePosition() { return Vector3(State().mousePosition); }
Vector2 Input::mouseScrollDelta() { return State().scrollDelta; }
// The range check comes first and keeps a bad index away from the array.
bool Input::GetMouseButton(int button) { return ValidButton(button) && State().held[button]; }
bool Input::GetMouseButtonDown(int button) { return ValidButton(button) && State().down[button]; }
bool Input::GetMouseButtonUp(int button) { return ValidButton(button) && State().up[button]; }

float Input::GetAxis(std::string_view axisName) {
  auto& s = State();
  // New touches are appended and removal keeps the order, so front() is the finger that landed
  // first among those listed. While one is listed, mouse movement is ignored. A move of 30 pixels
  // yields 3.
  Vector2 delta = s.touches.empty() ? s.mouseDelta : s.touches.front().deltaPosition;
  if (axisName == "Mouse X") return delta.x * kMouseAxisSensitivity;
  if (axisName == "Mouse Y") return delta.y * kMouseAxisSensitivity;
  throw Error("Input.GetAxis: there is no axis named '" + std::string(axisName) +
              "' (there are \"Mouse X\" and \"Mouse Y\")");
}

Gyroscope& Input::gyro() { return State().gyro; }

void Input::Post(const InputEvent& event) {
  EnsureSampling();
  auto& s = State();
  using Kind = InputEvent::Kind;
  // Set on arrival, not at the sample, so mousePresent() can turn true before the event takes
  // effect.
  if (event.kind == Kind::MouseMove || event.kind == Kind::MouseDown || event.kind == Kind::MouseUp ||
      event.kind == Kind::Scroll)
    s.mouseSeen = true;
  s.queue.push_back(event);
}

void Input::SetGyroscopeReading(const GyroscopeReading& reading) {
  EnsureSampling();
  State().gyroReading = reading;
}

void Input::EnsureSampling() {
  auto& s = State();
  World* world = &World::Current();
  // The remembered world keeps repeated calls from adding a second system to it; once another
  // world is current, Sample is added there.
  if (s.sampledBy == world) return;
  s.sampledBy = world;
  world->AddSystem("input", FramePhase::Input, [] { Sample(); });
}

void Input::Sample() {
  auto& s = State();
  // What ended last frame is gone; what stays is still until an event moves it.
  std::erase_if(s.touches,
                [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (auto& t : s.touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }
  s.mouseDelta = {};
  s.scrollDelta = {};
  std::fill(std::begin(s.down), std::end(s.down), false);
  std::fill(std::begin(s.up), std::end(s.up), false);

  std::vector<int> endedThisFrame;
  // An event leaves the queue only after Apply takes it; a refused one holds back those behind it,
  // which keeps arrival order. For a down and an up of one finger queued together, the first
  // sample shows Began and stops at the up, the second shows Ended, and the third drops the touch.
  while (!s.queue.empty()) {
    if (!Apply(s, s.queue.front(), endedThisFrame)) break;
    s.queue.pop_front();
  }
  s.gyro.SetReading(s.gyroReading);
}

}  // namespace Engine
