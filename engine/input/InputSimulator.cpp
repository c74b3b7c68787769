/*
 * Plays gestures by posting input events and stepping the world, so each step passes through the
 * ordinary input sample. The Post methods update the remembered position and pressed state and
 * queue events; the gesture methods check that no frame is running, post, and then run frames.
 */
#include "engine/input/InputSimulator.h"

#include "engine/core/Error.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/World.h"

namespace Engine {

void InputSimulator::CheckOutsideFrame() {
  // Checked before anything is posted, so a refused gesture leaves no stray input behind.
  if (World::Current().InFrame())
    throw Error("InputSimulator: gestures run frames and cannot be driven from inside a frame; post the steps instead");
}

void InputSimulator::Frame() { World::Current().Step(); }

void InputSimulator::PostPress(Vector2 at) {
  position_ = at;
  pressed_ = true;
  if (mouse_) {
    // The move goes first because Input takes only the button from a MouseDown, not its position.
    Input::Post({InputEvent::Kind::MouseMove, 0, at, {}});
    Input::Post({InputEvent::Kind::MouseDown, id_, at, {}});
  } else {
    Input::Post({InputEvent::Kind::TouchDown, id_, at, {}});
  }
}

// A lifted finger posts nothing here; only its remembered position changes.
void InputSimulator::PostMove(Vector2 to) {
  position_ = to;
  if (mouse_)
    Input::Post({InputEvent::Kind::MouseMove, 0, to, {}});
  else if (pressed_)
    Input::Post({InputEvent::Kind::TouchMove, id_, to, {}});
}

void InputSimulator::PostRelease() {
  pressed_ = false;
  Input::Post({mouse_ ? InputEvent::Kind::MouseUp : InputEvent::Kind::TouchUp, id_, position_, {}});
}

void InputSimulator::Press(Vector2 at) {
  CheckOutsideFrame();
  PostPress(at);
  Frame();
}

void InputSimulator::MoveTo(Vector2 to, int frames) {
  CheckOutsideFrame();
  if (frames < 1) frames = 1;
  // Saved before the loop, as PostMove overwrites position_. From y 200 to 400 in 10 frames the
  // steps are 220, 240 and so on, ending at 400.
  Vector2 from = position_;
  for (int i = 1; i <= frames; ++i) {
    PostMove(from + (to - from) * (static_cast<float>(i) / frames));
    Frame();
  }
}

void InputSimulator::Release() {
  CheckOutsideFrame();
  PostRelease();
  Frame();
}

// With frames of 0.1 s and seconds of 0.25, the press takes one frame, the loop two more, and the
// release a fourth.
void InputSimulator::Hold(Vector2 at, float seconds) {
  CheckOutsideFrame();
  Press(at);
  // The press frame counts; the clock has advanced by its delta when Press returns.
  double until = Time::realtimeSinceStartup() - Time::unscaledDeltaTime() + seconds - 1e-6;
  while (Time::realtimeSinceStartup() < until) Frame();
  Release();
}

void InputSimulator::Tap(Vector2 at) {
  CheckOutsideFrame();
  Press(at);
  Release();
}

void InputSimulator::Drag(Vector2 from, Vector2 to, int frames) {
  CheckOutsideFrame();
  Press(from);
  MoveTo(to, frames);
  Release();
}

void InputSimulator::Scroll(Vector2 delta) {
  CheckOutsideFrame();
  Input::Post({InputEvent::Kind::Scroll, 0, {}, delta});
  Frame();
}

void InputSimulator::RotateDevice(Vector3 rate, int frames) {
  CheckOutsideFrame();
  GyroscopeReading turning;
  turning.rotationRate = rate;
  turning.rotationRateUnbiased = rate;
  Input::SetGyroscopeReading(turning);
  for (int i = 0; i < (frames < 1 ? 1 : frames); ++i) Frame();
  // Readings persist until replaced, so rest must be set again; it shows from the next sample, as
  // no frame is run here.
  Input::SetGyroscopeReading(GyroscopeReading{});
}

}  // namespace Engine
