#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/input/InputSimulator.h"
#include "engine/math/Vector2.h"

namespace Engine {
class SceneObject;
}

namespace Host {

// A tap asked for on the command line: the centre of a named scene object's rectangle, at a
// moment of frame time.
struct ScriptedTap {
  std::string name;  // a scene object name or path ("Err/Retry")
  double seconds = 0;

  // "NAME@SECONDS"; throws std::invalid_argument with the reason.
  static ScriptedTap Parse(const std::string& text);
};

// Presses each tap through the input simulator once its time came and its object shows (a
// later tap waits for an earlier one), and lets go on the next frame, so a headless run can
// press a button (the update flow's retry) as a person would.
class ScriptedTaps {
 public:
  explicit ScriptedTaps(std::vector<ScriptedTap> taps);

  // Posts what is due before the frame that begins at this frame time.
  void BeforeFrame(double frameTime);

  // The centre of the object's rectangle in screen pixels; none without a rectangle under a canvas.
  static std::optional<Engine::Vector2> ScreenCentre(const Engine::SceneObject& object);

 private:
  std::vector<ScriptedTap> taps_;  // by time, earliest first
  size_t next_ = 0;
  bool waitNoted_ = false;  // the tap at next_ was due and its object missing: said once
  Engine::InputSimulator finger_ = Engine::InputSimulator::Finger(0);
};

}  // namespace Host
