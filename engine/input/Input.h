#pragma once

#include <string_view>
#include <vector>

#include "engine/input/Gyroscope.h"
#include "engine/input/InputEvent.h"
#include "engine/input/Touch.h"
#include "engine/math/Vector3.h"

namespace Engine {

// Touches, mouse and gyroscope as seen in the current frame. Devices post raw events; the
// world's input phase samples them once per frame, so everything that runs in a frame sees
// the same input. A press and a release of the same finger or button that arrive between two
// samples are seen in two frames (a tap is never lost).
class Input {
 public:
  static constexpr int kMouseButtons = 3;
  // Pixels of movement per unit of the "Mouse X" and "Mouse Y" axes.
  static constexpr float kMouseAxisSensitivity = 0.1f;

  static int touchCount();
  // Throws Engine::Error when index is outside 0 .. touchCount() - 1.
  static Touch GetTouch(int index);
  static const std::vector<Touch>& touches();

  // True once any mouse event arrived (a phone has none).
  static bool mousePresent();
  static Vector3 mousePosition();
  static Vector2 mouseScrollDelta();
  // Buttons 0 (left), 1 (right), 2 (middle); others read as up.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);

  // "Mouse X" and "Mouse Y": this frame's pointer movement times kMouseAxisSensitivity; the
  // first touch moves them while a finger is down, as on a phone. Throws Engine::Error for an
  // axis of another name.
  static float GetAxis(std::string_view axisName);
  static float GetAxisRaw(std::string_view axisName) { return GetAxis(axisName); }

  static Gyroscope& gyro();

  // Queues a device event for the next sample and makes sure the world samples input.
  static void Post(const InputEvent& event);
  static void SetGyroscopeReading(const GyroscopeReading& reading);
  // Joins the world's input phase (done by Post and by event systems).
  static void EnsureSampling();
  // One sample; the input phase runs it every frame.
  static void Sample();
};

}  // namespace Engine
