#include "engine/input/InputSimulator.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/scene/World.h"

namespace Engine {

void InputSimulator::Frame() { World::Current().Step(); }

void InputSimulator::PostPress(Vector2 at) {
  position_ = at;
  pressed_ = true;
  if (mouse_) {
    Input::Post({InputEvent::Kind::MouseMove, 0, at, {}});
    Input::Post({InputEvent::Kind::MouseDown, id_, at, {}});
  } else {
    Input::Post({InputEvent::Kind::TouchDown, id_, at, {}});
  }
}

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
  PostPress(at);
  Frame();
}

void InputSimulator::MoveTo(Vector2 to, int frames) {
  if (frames < 1) frames = 1;
  Vector2 from = position_;
  for (int i = 1; i <= frames; ++i) {
    PostMove(from + (to - from) * (static_cast<float>(i) / frames));
    Frame();
  }
}

void InputSimulator::Release() {
  PostRelease();
  Frame();
}

void InputSimulator::Hold(Vector2 at, float seconds) {
  Press(at);
  // The press frame counts; the clock has advanced by its delta when Press returns.
  double until = Time::realtimeSinceStartup() - Time::unscaledDeltaTime() + seconds - 1e-6;
  while (Time::realtimeSinceStartup() < until) Frame();
  Release();
}

void InputSimulator::Tap(Vector2 at) {
  Press(at);
  Release();
}

void InputSimulator::Drag(Vector2 from, Vector2 to, int frames) {
  Press(from);
  MoveTo(to, frames);
  Release();
}

void InputSimulator::Scroll(Vector2 delta) {
  Input::Post({InputEvent::Kind::Scroll, 0, {}, delta});
  Frame();
}

}  // namespace Engine
