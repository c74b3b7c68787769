#pragma once

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace Engine {

// Drives input as a person would, for tests and the host's scripted taps: one simulated finger
// or mouse button presses, moves and releases at screen points (pixels from the bottom-left
// corner) and runs world frames in between (so never from inside a frame), so the frame's input sample and the UI's
// pointer module see each step exactly as they would see a device.
//
//   InputSimulator finger = InputSimulator::Finger(0);
//   finger.Press({100, 200});          // one frame
//   finger.MoveTo({100, 400}, 10);     // ten frames, in even steps
//   finger.Release();                  // one frame
class InputSimulator {
 public:
  static InputSimulator Finger(int fingerId = 0) { return InputSimulator(false, fingerId); }
  static InputSimulator Mouse(int button = 0) { return InputSimulator(true, button); }

  // Press at a point, then run one frame.
  void Press(Vector2 at);
  // Move to a point in frames even steps, each followed by one frame (at least one).
  void MoveTo(Vector2 to, int frames = 1);
  // Release where the pointer is, then run one frame.
  void Release();
  // Press, run frames until the given seconds of unscaled frame time have passed since the
  // press frame began, release (so the release is seen that many seconds after the press).
  void Hold(Vector2 at, float seconds);
  // Press and release at a point (two frames).
  void Tap(Vector2 at);
  // Press at from, move to to over frames steps, release.
  void Drag(Vector2 from, Vector2 to, int frames);
  // Mouse wheel, then one frame.
  static void Scroll(Vector2 delta);
  // Turns the device: the gyroscope reports this rotation rate (radians per second, biased and
  // unbiased alike) for the given frames (at least one), then reports rest again. An app sees
  // it only while it has the gyroscope enabled.
  static void RotateDevice(Vector3 rate, int frames = 1);

  // The same steps without running frames: they take effect at the next input sample (the
  // host posts scripted taps this way).
  void PostPress(Vector2 at);
  void PostMove(Vector2 to);
  void PostRelease();

  Vector2 position() const { return position_; }
  bool pressed() const { return pressed_; }

 private:
  InputSimulator(bool mouse, int id) : mouse_(mouse), id_(id) {}
  static void CheckOutsideFrame();
  static void Frame();

  bool mouse_;
  int id_;
  Vector2 position_;
  bool pressed_ = false;
};

}  // namespace Engine
