/*
 * Scrolls a masked view by finger, by wheel and from code, and checks where its content ends up.
 * The fixture builds the view once for each test and collects button clicks and reported positions
 * through callbacks. Positions are read as the content's anchored y: 0 shows the top, and 1600,
 * the content's 2000 less the viewport's 400, shows the bottom. Tests of motion after a release
 * step the world frame by frame, since inertia and spring-back need frames to pass.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/input/InputSimulator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollRect.h"
#include "tests/engine/ui/UIFixture.h"

using namespace Engine;

namespace {

// A 400 x 400 scroll view at (100, 100) on the screen whose 400 x 2000 content hangs from
// the viewport's top edge, with one button on it.
class ScrollRectTest : public Testing::UITest {
 protected:
  void SetUp() override {
    // The base set-up comes first: it makes the canvas that the view is placed on and the event
    // system that handles the gestures.
    UITest::SetUp();
    SceneObject* view = Box("view", {100, 100, 400, 400});
    view->AddComponent<Mask>();
    scroll = view->AddComponent<ScrollRect>();
    SceneObject* contentObject = UIRect::CreateObject("content", view->GetTransform());
    content = static_cast<UIRect*>(contentObject->GetTransform());
    // With anchors and pivot on the top edge, y is 0 when the two tops meet and grows as the
    // content moves up.
    content->SetAnchorMin({0, 1});
    content->SetAnchorMax({1, 1});
    content->SetPivot({0, 1});
    // The width is stretched by the anchors, so 0 here means the viewport's full 400.
    content->SetSizeDelta({0, 2000});
    content->SetAnchoredPosition({0, 0});
    scroll->SetContent(content);
    scroll->SetHorizontal(false);
    // Comes after the content is laid out, since the helper turns screen pixels into an offset
    // from its lower-left corner. That corner is at (100, -1500), so the button sits at (50, 1850)
    // inside the content.
    button = Box("button", {150, 350, 300, 100}, contentObject->GetTransform())->AddComponent<Button>();
    button->onClick.Add([this] { ++clicks; });
    scroll->onValueChanged.Add([this](Vector2 p) { positions.push_back(p); });
  }

  float Y() const { return content->GetAnchoredPosition().y; }

  ScrollRect* scroll = nullptr;
  UIRect* content = nullptr;
  Button* button = nullptr;
  int clicks = 0;
  std::vector<Vector2> positions;
};

TEST_F(ScrollRectTest, ADragMovesTheContentWithTheFingerAndSwallowsTheClick) {
  InputSimulator finger = InputSimulator::Finger();
  finger.Press({300, 200});
  finger.MoveTo({300, 500}, 10);
  // The drag began 30 pixels up, at the first step past the threshold.
  EXPECT_NEAR(Y(), 270, 1e-3);
  EXPECT_TRUE(scroll->IsDragging());
  EXPECT_GT(scroll->GetVelocity().y, 0);
  finger.Release();
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(scroll->IsDragging());
  // Horizontal scrolling is off, so x must be exactly 0 and not just close to it.
  EXPECT_EQ(content->GetAnchoredPosition().x, 0);

  // Inertia carries it on, slower and slower, until it stops.
  float released = Y();
  World::Current().Run(10);
  float after = Y();
  EXPECT_GT(after, released);
  World::Current().Run(600);
  // Exactly zero: the slowing has to end in a real stop, not in an ever smaller creep.
  EXPECT_EQ(scroll->GetVelocity(), (Vector2{}));
  float stopped = Y();
  World::Current().Run(5);
  EXPECT_EQ(Y(), stopped);
  // Inertia may not carry the content past its bottom; the small excess allows for float rounding.
  EXPECT_LE(stopped, 1600.001f);

  // The normalised position went from 1 (top) downwards, and was reported frame by frame.
  ASSERT_FALSE(positions.empty());
  EXPECT_NEAR(positions.back().y, 1 - stopped / 1600, 1e-4);
  EXPECT_NEAR(scroll->GetVerticalNormalizedPosition(), 1 - stopped / 1600, 1e-4);
  // Values may repeat but not rise, since the content moved one way throughout.
  for (size_t i = 1; i < positions.size(); ++i) EXPECT_LE(positions[i].y, positions[i - 1].y + 1e-6);
}

TEST_F(ScrollRectTest, PullingPastTheEdgeStretchesElasticallyAndSpringsBack) {
  InputSimulator finger = InputSimulator::Finger();
  finger.Press({300, 450});
  finger.MoveTo({300, 250}, 10);
  // 180 pixels past the top edge, pulled with resistance: the content lags the finger.
  float pulled = Y();
  // The first step of 20 pixels starts the drag at 430, which leaves 180 to pull. The bounds ask
  // for clear movement that is still short of that.
  EXPECT_LT(pulled, -20);
  EXPECT_GT(pulled, -180);
  finger.Release();
  float previous = Y();
  for (int frame = 0; frame < 60; ++frame) {
    World::Current().Step();
    // Y is negative and must climb towards 0 without turning back.
    EXPECT_GE(Y(), previous - 1e-4) << "frame " << frame;
    EXPECT_LE(Y(), 1e-3) << "never overshoots, frame " << frame;
    previous = Y();
  }
  EXPECT_NEAR(Y(), 0, 0.5);
  World::Current().Run(120);
  EXPECT_NEAR(Y(), 0, 1e-2);
}

TEST_F(ScrollRectTest, ClampedMovementStopsAtTheEdgesAndNoInertiaStopsAtRelease) {
  scroll->SetMovementType(ScrollRect::MovementType::Clamped);
  InputSimulator::Finger().Drag({300, 450}, {300, 250}, 10);
  // The same downward drag as in the elastic case now moves nothing, as the content already rests
  // on its top edge.
  EXPECT_NEAR(Y(), 0, 1e-3);

  scroll->SetInertia(false);
  scroll->SetMovementType(ScrollRect::MovementType::Elastic);
  // An upward drag keeps the content within its range, so no spring-back can be mistaken for
  // inertia.
  InputSimulator::Finger().Drag({300, 200}, {300, 500}, 10);
  float released = Y();
  World::Current().Run(10);
  EXPECT_EQ(Y(), released);
  EXPECT_EQ(scroll->GetVelocity(), (Vector2{}));
}

TEST_F(ScrollRectTest, APressCatchesTheMovingContent) {
  InputSimulator::Finger().Drag({300, 200}, {300, 500}, 5);
  World::Current().Run(2);
  // Without leftover speed the rest would prove nothing, so the test stops here if the content
  // already rests.
  ASSERT_GT(scroll->GetVelocity().y, 0);
  InputSimulator finger = InputSimulator::Finger();
  finger.Press({300, 300});
  // The press alone stops the content; no drag is needed.
  EXPECT_EQ(scroll->GetVelocity(), (Vector2{}));
  float caught = Y();
  World::Current().Run(5);
  EXPECT_EQ(Y(), caught);
  finger.Release();
}

TEST_F(ScrollRectTest, ATapOnTheContentStillClicksItsButton) {
  InputSimulator::Finger().Tap({300, 400});
  EXPECT_EQ(clicks, 1);
  // Scrolled away under the viewport's edge, the button is hidden by the mask.
  scroll->SetVerticalNormalizedPosition(0);
  // The content moved up by 1600, which takes the button from y 350 to 1950, far above the
  // viewport's top at 500.
  EXPECT_NEAR(Y(), 1600, 1e-3);
  InputSimulator::Finger().Tap({300, 400});
  EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollRectTest, NormalisedPositionsMapToTheContentsRange) {
  struct Case {
    // The scale runs against y: y = (1 - normalised) * 1600, so 0.25 gives 1200.
    float normalised, y;
  } cases[] = {{1, 0}, {0, 1600}, {0.5f, 800}, {0.25f, 1200}};
  for (const auto& c : cases) {
    scroll->SetVerticalNormalizedPosition(c.normalised);
    EXPECT_NEAR(Y(), c.y, 1e-2) << c.normalised;
    EXPECT_NEAR(scroll->GetVerticalNormalizedPosition(), c.normalised, 1e-5);
  }
}

TEST_F(ScrollRectTest, TheMouseWheelScrolls) {
  // The wheel acts on what the mouse is over, so the mouse is put on the view first.
  InputSimulator::Mouse().MoveTo({300, 300});
  InputSimulator::Scroll({0, -3});
  EXPECT_NEAR(Y(), 3, 1e-4);
  scroll->SetScrollSensitivity(20);
  InputSimulator::Scroll({0, -1});
  // Adds to the 3 already scrolled: one unit times a sensitivity of 20 makes 23. A negative wheel
  // value moves towards the bottom.
  EXPECT_NEAR(Y(), 23, 1e-4);
}

}  // namespace
