/*
 * Simulates fingers, a mouse and a gyroscope and records what a behaviour sees in its update.
 * Events are queued and take effect when the input is sampled, either by a frame of the world or
 * by a direct call. Gestures such as Press and MoveTo run frames themselves, while the Post
 * variants just queue, so a test chooses which events share a frame. Expected values therefore
 * depend on the exact number of frames run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputSimulator.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

using namespace Engine;

namespace {

// Writes what the input looks like in each frame's update.
class InputWatcher : public Behaviour {
 public:
  static constexpr std::string_view TypeName = "InputWatcher";
  std::function<void()> onUpdate;
  void Update() override {
    if (onUpdate) onUpdate();
  }
};

// Gives the phase a name, so that a failed comparison of logs can be read.
const char* PhaseName(TouchPhase p) {
  switch (p) {
    case TouchPhase::Began:
      return "Began";
    case TouchPhase::Moved:
      return "Moved";
    case TouchPhase::Stationary:
      return "Stationary";
    case TouchPhase::Ended:
      return "Ended";
    case TouchPhase::Canceled:
      return "Canceled";
  }
  return "?";
}

// Keeps one line of text per frame, with the touches parted by spaces, as in "0:Ended@1,1
// 1:Began@2,2". The callback holds a pointer to this log, so the log must stay in place while
// frames run.
struct TouchLog {
  std::vector<std::string> frames;
  void Attach() {
    auto* watcher = SceneObject::Create("watcher")->AddComponent<InputWatcher>();
    watcher->onUpdate = [this] {
      std::string line;
      for (const Touch& t : Input::touches()) {
        if (!line.empty()) line += " ";
        line += std::to_string(t.fingerId) + ":" + PhaseName(t.phase) + "@" +
                std::to_string(static_cast<int>(t.position.x)) + "," + std::to_string(static_cast<int>(t.position.y));
      }
      // A frame without touches is logged too, as "-", so a line's index is the frame's number.
      frames.push_back(line.empty() ? "-" : line);
    };
  }
};

TEST(Input, TouchPhasesFollowTheFingerFrameByFrame) {
  TouchLog log;
  log.Attach();
  InputSimulator finger = InputSimulator::Finger(3);
  // Press, MoveTo and Release each run one frame and each Step adds another, which makes the six
  // entries below. The touch is still listed in the frame where it ends and is gone in the next.
  finger.Press({10, 20});
  World::Current().Step();
  finger.MoveTo({30, 20});
  World::Current().Step();
  finger.Release();
  World::Current().Step();
  std::vector<std::string> expected = {"3:Began@10,20",      "3:Stationary@10,20", "3:Moved@30,20",
                                       "3:Stationary@30,20", "3:Ended@30,20",      "-"};
  EXPECT_EQ(log.frames, expected);
}

TEST(Input, APressAndReleaseBetweenTwoFramesIsSeenInBoth) {
  TouchLog log;
  log.Attach();
  InputSimulator a = InputSimulator::Finger(0);
  InputSimulator b = InputSimulator::Finger(1);
  // Everything arrives before one sample, as from a slow frame.
  a.PostPress({1, 1});
  a.PostRelease();
  b.PostPress({2, 2});
  World::Current().Run(3);
  // The release waits a frame, and so does what came after it, so order is kept.
  std::vector<std::string> expected = {"0:Began@1,1", "0:Ended@1,1 1:Began@2,2", "1:Stationary@2,2"};
  EXPECT_EQ(log.frames, expected);
}

TEST(Input, TouchMovesAddUpWithinAFrameAndReportTheirDelta) {
  Vector2 delta;
  TouchPhase phase = TouchPhase::Began;
  auto* watcher = SceneObject::Create("w")->AddComponent<InputWatcher>();
  watcher->onUpdate = [&] {
    if (Input::touchCount() == 1) {
      delta = Input::GetTouch(0).deltaPosition;
      phase = Input::GetTouch(0).phase;
    }
  };
  InputSimulator finger = InputSimulator::Finger();
  // Press runs its own frame, so the delta below is counted from 100,100. The two queued moves add
  // 10,0 and 20,-10, which makes 30,-10 in a single frame.
  finger.Press({100, 100});
  finger.PostMove({110, 100});
  finger.PostMove({130, 90});
  World::Current().Step();
  EXPECT_EQ(phase, TouchPhase::Moved);
  EXPECT_EQ(delta, (Vector2{30, -10}));
  // With a finger down and no mouse used, the mouse axes follow the touch at a tenth of its
  // movement: 30 gives 3 and -10 gives -1.
  EXPECT_NEAR(Input::GetAxis("Mouse X"), 3.0f, 1e-5);
  EXPECT_NEAR(Input::GetAxis("Mouse Y"), -1.0f, 1e-5);
}

TEST(Input, MouseButtonsAreDownForOneFrameThenHeldThenUp) {
  struct Frame {
    bool down, held, up;
  };
  std::vector<Frame> frames;
  auto* watcher = SceneObject::Create("w")->AddComponent<InputWatcher>();
  watcher->onUpdate = [&] {
    frames.push_back({Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0)});
  };
  InputSimulator mouse = InputSimulator::Mouse(0);
  // No mouse is reported until one has sent an event.
  EXPECT_FALSE(Input::mousePresent());
  mouse.PostPress({5, 5});
  mouse.PostRelease();  // within the same frame: seen one frame later
  World::Current().Run(3);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_TRUE(frames[0].down && frames[0].held && !frames[0].up);
  EXPECT_TRUE(!frames[1].down && !frames[1].held && frames[1].up);
  EXPECT_TRUE(!frames[2].down && !frames[2].held && !frames[2].up);
  EXPECT_TRUE(Input::mousePresent());
  EXPECT_EQ(Input::mousePosition(), (Vector3{5, 5, 0}));
  // Asking for a button that was never pressed is answered with false, not with an error.
  EXPECT_FALSE(Input::GetMouseButton(7));
}

TEST(Input, MouseAxesFollowTheMouseWithoutTouches) {
  InputSimulator mouse = InputSimulator::Mouse();
  // Sets a known starting point in a frame of its own, so the queued move to 50,20 counts as 50
  // across and 20 up, or 5 and 2 on the axes.
  mouse.MoveTo({0, 0});
  mouse.PostMove({50, 20});
  Input::Post({InputEvent::Kind::Scroll, 0, {}, {0, 2}});
  Input::Sample();
  EXPECT_NEAR(Input::GetAxis("Mouse X"), 5.0f, 1e-5);
  EXPECT_NEAR(Input::GetAxisRaw("Mouse Y"), 2.0f, 1e-5);
  EXPECT_EQ(Input::mouseScrollDelta(), (Vector2{0, 2}));
  // A sample with no new events sets the axes and the scroll back to zero; they tell what changed
  // since the last sample and do not last.
  Input::Sample();
  EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
  EXPECT_EQ(Input::mouseScrollDelta(), (Vector2{}));
}

TEST(Input, BadQueriesAreClearErrors) {
  try {
    Input::GetAxis("Horizontal");
    FAIL() << "expected an error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("'Horizontal'"), std::string::npos);
  }
  // There are no touches here, so even index 0 is out of range.
  EXPECT_THROW(Input::GetTouch(0), Error);
  ScopedLogCapture log;
  // An event with an unknown button is not thrown back at the sender; it leaves a warning in the
  // log.
  Input::Post({InputEvent::Kind::MouseDown, 9, {}, {}});
  Input::Sample();
  EXPECT_TRUE(log->Contains(LogLevel::Warning, "mouse button 9"));
}

TEST(Input, GesturesCannotRunFramesFromInsideAFrame) {
  std::string error;
  auto* watcher = SceneObject::Create("w")->AddComponent<InputWatcher>();
  watcher->onUpdate = [&] {
    try {
      // A tap has to run frames, which cannot be done while the world is already in one.
      InputSimulator::Finger().Tap({1, 1});
    } catch (const Error& e) {
      error = e.what();
    }
  };
  World::Current().Step();
  EXPECT_NE(error.find("inside a frame"), std::string::npos);
  // The refused tap must not have queued its press before failing. With the callback gone, one
  // more frame would bring such a leftover touch to light.
  watcher->onUpdate = nullptr;
  World::Current().Step();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST(Input, GyroscopeReadsAtRestUntilEnabled) {
  GyroscopeReading reading;
  reading.rotationRateUnbiased = {0.5f, -0.25f, 0};
  reading.attitude = Quaternion::Euler(0, 90, 0);
  // The reading is stored while the gyroscope is off, but queries give a zero rate until it is
  // enabled. After that the stored reading shows at once, without another frame.
  Input::SetGyroscopeReading(reading);
  World::Current().Step();
  EXPECT_EQ(Input::gyro().rotationRateUnbiased(), (Vector3{}));
  Input::gyro().SetEnabled(true);
  EXPECT_EQ(Input::gyro().rotationRateUnbiased(), (Vector3{0.5f, -0.25f, 0}));
  EXPECT_NEAR(Input::gyro().attitude().y, reading.attitude.y, 1e-6);
}

TEST(Input, TheSimulatorTurnsTheDeviceForSomeFramesThenRests) {
  std::vector<float> seen;
  auto* watcher = SceneObject::Create("w")->AddComponent<InputWatcher>();
  watcher->onUpdate = [&] { seen.push_back(Input::gyro().rotationRateUnbiased().y); };
  Input::gyro().SetEnabled(true);
  // Runs the three turning frames itself and then sets the rate back to zero, so the extra Step
  // below records the 0.
  InputSimulator::RotateDevice({0, 2, 0}, 3);
  World::Current().Step();
  EXPECT_EQ(seen, (std::vector<float>{2, 2, 2, 0}));
  EXPECT_EQ(Input::gyro().rotationRate(), (Vector3{}));
}

TEST(Input, HoldReleasesAfterTheGivenTimeOfTheFrameClock) {
  double pressedAt = -1, releasedAt = -1;
  auto* watcher = SceneObject::Create("w")->AddComponent<InputWatcher>();
  watcher->onUpdate = [&] {
    for (const Touch& t : Input::touches()) {
      // Both moments are taken from the frame clock inside the update, so the difference is the
      // hold's length in frame time, not in real time. The second hold overwrites both.
      if (t.phase == TouchPhase::Began) pressedAt = Time::time();
      if (t.phase == TouchPhase::Ended) releasedAt = Time::time();
    }
  };
  World::Current().Run(5);
  InputSimulator::Finger().Hold({1, 1}, 0.4f);
  ASSERT_GE(pressedAt, 0);
  EXPECT_NEAR(releasedAt - pressedAt, 0.4, 1e-6);
  InputSimulator::Finger().Hold({1, 1}, 2.2f);
  EXPECT_NEAR(releasedAt - pressedAt, 2.2, 1e-6);
}

}  // namespace
