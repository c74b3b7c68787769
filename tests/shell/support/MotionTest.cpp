/*
 * Checks two motions steered by a single finger, one moving an object and one turning a camera,
 * the latter also by gyroscope and tweens. Input changes a limited target at once, and the visible
 * position or angle then covers a fixed share of the remaining gap in each frame. The tests
 * therefore compare targets directly and eased values through kEase. Simulated gestures run the
 * frames they need, so easing goes on during a swipe without a separate step.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputSimulator.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "shell/support/Moving2D.h"
#include "shell/support/Moving3D.h"

namespace {

using Engine::InputSimulator;
using Engine::Vector2;
using Engine::Vector3;
using Engine::World;
using Vestan::Support::Moving2D;
using Vestan::Support::Moving3D;

// Frames are 1/60 s, so the default damping of 4 eases by 1/15 per frame. A finger moving
// 100 pixels in a frame moves an axis by 10.
constexpr float kEase = 4.0f / 60.0f;

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class Moving2DTest : public testing::Test {
 protected:
  void SetUp() override {
    layer = Engine::SceneObject::Create("Layer");
    moving = layer->AddComponent<Moving2D>();
  }
  Vector3 Local() const { return layer->GetTransform()->GetLocalPosition(); }

  Engine::SceneObject* layer = nullptr;
  Moving2D* moving = nullptr;
};

TEST_F(Moving2DTest, ALongSwipeStopsAtTheLimitAndTheObjectEasesTowardsIt) {
  auto finger = InputSimulator::Finger();
  finger.Press({100, 500});  // starts the motion; a press moves nothing
  EXPECT_EQ(moving->drag, Vector3{});
  finger.MoveTo({1100, 500}, 10);
  EXPECT_EQ(moving->drag, (Vector3{1, 0, 0}));
  // The first of the ten moves already brings the target to its limit of 1. Each frame then leaves
  // 14/15 of the gap, so after ten about half remains: (14/15)^10 = 0.50.
  ExpectNear(moving->position, {1 - std::pow(1 - kEase, 10.0f), 0, 0});
  EXPECT_EQ(Local(), moving->position);
  finger.Release();
  // After 200 more frames the gap is about a millionth, well inside the tolerance.
  World::Current().Run(200);
  ExpectNear(Local(), {1, 0, 0});
}

TEST_F(Moving2DTest, WithMoveZAVerticalSwipeMovesYAndZAlike) {
  moving->moveZ = true;
  auto finger = InputSimulator::Finger();
  finger.Press({500, 500});
  finger.MoveTo({500, 503});
  // 3 pixels at a tenth each give 0.3 on both axes.
  ExpectNear(moving->drag, {0, 0.3f, 0.3f});
  finger.MoveTo({500, 480});  // down by 2.3: y and z stop at -1 each
  ExpectNear(moving->drag, {0, -1, -1});
}

TEST_F(Moving2DTest, TwoFingersAMouseOrNoInputMoveNothing) {
  auto first = InputSimulator::Finger(0), second = InputSimulator::Finger(1);
  first.Press({100, 100});
  second.Press({300, 300});
  // Only the first finger moves, but the second is still down, which is what rules the swipe out.
  first.MoveTo({200, 200}, 3);
  first.Release();
  second.Release();
  auto mouse = InputSimulator::Mouse();
  mouse.Press({100, 100});
  mouse.MoveTo({500, 500}, 3);
  mouse.Release();
  // With input off, even the single-finger drag below, which would otherwise count, is ignored.
  moving->input = false;
  InputSimulator::Finger().Drag({100, 100}, {500, 500}, 3);
  EXPECT_EQ(moving->drag, Vector3{});
  EXPECT_EQ(Local(), Vector3{});
}

// The main camera and the motion turning it, started; the 2D camera is set only by the tests that use it.
class Moving3DTest : public testing::Test {
 protected:
  void SetUp() override {
    camera = Engine::SceneObject::Create("Main Camera");
    camera->AddComponent<Engine::Camera>();
    moving = Engine::SceneObject::Create("Focus")->AddComponent<Moving3D>();
    // The motion finds its camera and switches the gyroscope on in this frame.
    World::Current().Step();
  }
  Vector3 CameraAngles() const { return camera->GetTransform()->GetEulerAngles(); }
  // An angle of the engine's [0, 360) as a signed one.
  static float Signed(float a) { return a > 180 ? a - 360 : a; }

  Engine::SceneObject* camera = nullptr;
  Moving3D* moving = nullptr;
};

TEST_F(Moving3DTest, TheMainCameraIsTurnedAndTheGyroscopeSwitchedOn) {
  EXPECT_EQ(moving->targetCamera.Get(), camera->GetTransform());
  EXPECT_TRUE(Engine::Input::gyro().IsEnabled());
}

TEST_F(Moving3DTest, DOMoveYJumpsOrAnimatesWithinTheLimits) {
  // A duration of 0 sets the angle at once and returns an inactive handle; 90 is held to the limit
  // of 45.
  EXPECT_FALSE(moving->DOMoveY(90, 0));
  EXPECT_EQ(moving->GetY(), 45);
  EXPECT_NEAR(CameraAngles().y, 45, 1e-3);

  Engine::TweenHandle tween = moving->DOMoveY(-90, 1);
  ASSERT_TRUE(tween.IsActive());
  // The target is held to -45, so the sweep is 90 degrees; halfway through the second it has
  // covered 1 - 0.5^3 = 0.875 of that.
  World::Current().Run(30);
  // Out-cubic: 7/8 of the way at half the time (within a frame's step).
  EXPECT_NEAR(moving->GetY(), 45 - 90 * 0.875f, 1.5f);
  World::Current().Run(31);
  EXPECT_EQ(moving->GetY(), -45);
  EXPECT_NEAR(Signed(CameraAngles().y), -45, 1e-3);
  EXPECT_FALSE(tween.IsActive());
}

TEST_F(Moving3DTest, ANewMoveEndsTheRunningTweenOfThatAngle) {
  Engine::TweenHandle first = moving->DOMoveY(-40, 1);
  World::Current().Run(10);
  moving->DOMoveY(20, 0);
  EXPECT_FALSE(first.IsActive());
  // With the 10 frames before, this passes the first tween's 60, so it would have reached -40 if
  // it were still running.
  World::Current().Run(70);
  EXPECT_EQ(moving->GetY(), 20);
}

TEST_F(Moving3DTest, ASwipeToTheRightLowersTheYawWithinTheLimits) {
  auto finger = InputSimulator::Finger();
  finger.Press({100, 500});
  finger.MoveTo({200, 500});
  EXPECT_EQ(moving->iAngles, (Vector2{0, -10}));
  // One frame has passed, so the angle has covered 1/15 of the way to -10, about -0.67.
  EXPECT_NEAR(moving->GetY(), -10 * kEase, 1e-4);
  EXPECT_NEAR(Signed(CameraAngles().y), -10 * kEase, 1e-3);
  // Another 1000 pixels would take the yaw target to -110; it stops at -45.
  finger.MoveTo({1100, 600}, 4);
  EXPECT_EQ(moving->iAngles, (Vector2{0, -45}));  // pitch stays 0: its speed and limits are 0
  finger.Release();
}

TEST_F(Moving3DTest, TheGyroscopeAddsABoundedOffset) {
  InputSimulator::RotateDevice({0, 2, 0}, 3);
  // Each frame adds a tenth of the rotation rate with its sign reversed: 3 * -0.2 = -0.6.
  EXPECT_NEAR(moving->gAngles.y, -0.6f, 1e-5);
  EXPECT_NEAR(moving->next.y, -0.6f, 1e-5);
  InputSimulator::RotateDevice({0, -4, 0}, 10);
  // Ten frames of +0.4 would lead from -0.6 to 3.4; the offset is held at 1.
  EXPECT_EQ(moving->gAngles.y, 1);
  moving->SetY(10);  // the target is the angle set, whatever the offset
  // The offset of 1 is taken off the swipe target, so 9 + 1 gives the 10 asked for and the next
  // frame does not drift.
  EXPECT_NEAR(moving->iAngles.y, 9, 1e-5);
  World::Current().Step();
  EXPECT_NEAR(moving->GetY(), 10, 1e-5);
}

TEST_F(Moving3DTest, WithoutGyroscopeThereIsNoOffset) {
  moving = Engine::SceneObject::Create("Still")->AddComponent<Moving3D>();
  // The fixture's motion has already switched the gyroscope on; this one switches it off in its
  // first frame, so the flag is set before the step.
  moving->gyros = false;
  World::Current().Step();
  EXPECT_FALSE(Engine::Input::gyro().IsEnabled());
  InputSimulator::RotateDevice({0, 2, 0}, 3);
  EXPECT_EQ(moving->gAngles, Vector2{});
}

TEST_F(Moving3DTest, TheTwoDCameraFollowsTheAngles) {
  auto* flat = Engine::SceneObject::Create("2D Camera");
  moving->pre2dCamera = flat->GetTransform();
  moving->SetY(20);
  moving->SetX(10);
  // The 2D camera moves by half the angles, yaw to x and pitch to y, and does so without waiting
  // for a frame.
  EXPECT_EQ(flat->GetTransform()->GetPosition(), (Vector3{10, 5, 0}));
}

TEST_F(Moving3DTest, AtTheTargetNothingIsTouched) {
  auto* flat = Engine::SceneObject::Create("2D Camera");
  moving->pre2dCamera = flat->GetTransform();
  moving->SetY(10);
  // Both cameras are put where the motion would not place them, so finding them there after a
  // frame shows that nothing was written.
  camera->GetTransform()->SetEulerAngles({0, 77, 0});
  flat->GetTransform()->SetPosition({9, 9, 9});
  World::Current().Step();
  EXPECT_FALSE(moving->UpdateInput());
  EXPECT_NEAR(CameraAngles().y, 77, 1e-3);
  EXPECT_EQ(flat->GetTransform()->GetPosition(), (Vector3{9, 9, 9}));

  moving->iAngles.y = 10.01f;  // just past the threshold
  World::Current().Step();
  EXPECT_NEAR(CameraAngles().y, 10 + 0.01f * kEase, 1e-3);
  EXPECT_NEAR(flat->GetTransform()->GetPosition().x, (10 + 0.01f * kEase) * 0.5f, 1e-4);
}

TEST_F(Moving3DTest, TwoFingersTurnNothing) {
  auto first = InputSimulator::Finger(0), second = InputSimulator::Finger(1);
  first.Press({100, 100});
  second.Press({300, 300});
  // The same distance with one finger would drive the yaw to its limit.
  first.MoveTo({600, 100}, 3);
  EXPECT_EQ(moving->iAngles, Vector2{});
}

TEST_F(Moving3DTest, ACameraSetUpAtANegativeAngleEasesTheShortWay) {
  camera->GetTransform()->SetEulerAngles({0, -10, 0});
  moving = Engine::SceneObject::Create("Turned")->AddComponent<Moving3D>();
  World::Current().Step();
  // The engine reports -10 as 350. The motion must hold it as -10, so that the first frame goes
  // 1/15 of the way up to 0 and not back through the full circle.
  EXPECT_NEAR(moving->GetY(), -10 + 10 * kEase, 1e-4);
}

TEST(Moving3DWithoutCamera, WarnsAndTurnsNothing) {
  // The capture starts before the motion exists, so the warning from its first frame is recorded.
  Engine::ScopedLogCapture log;
  auto* moving = Engine::SceneObject::Create("Focus")->AddComponent<Moving3D>();
  World::Current().Step();
  moving->SetY(30);
  World::Current().Step();
  // The angle is still kept and readable although there is nothing to turn.
  EXPECT_EQ(moving->GetY(), 30);
  EXPECT_TRUE(log->Contains(Engine::LogLevel::Warning, "[Moving3D] 'Focus' has no camera to turn"));
}

}  // namespace
