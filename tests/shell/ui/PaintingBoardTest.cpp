/*
 * Draws on a PaintingBoard with simulated fingers and a mouse, then checks the recorded points,
 * the mesh made from them and the handlePainted calls. A press and the frames after it add points
 * until the release, which adds none and reports the stroke. Two neighbouring points that differ
 * give a quad of four vertices, so vertex counts and positions show which segments were drawn.
 * Some tests skip the input and feed points in with AddPoint.
 */
#include <gtest/gtest.h>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/input/InputSimulator.h"
#include "engine/scene/World.h"
#include "shell/ui/PaintingBoard.h"
#include "tests/engine/ui/UIFixture.h"

using namespace Engine;
using Vestan::UI::PaintingBoard;

namespace {

// The default screen is 1080 x 1920: its centre is (540, 960).
constexpr Vector2 kCentre{540, 960};

class PaintingBoardTest : public Testing::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    // A board filling the screen, its origin at the screen centre.
    SceneObject* o = UIRect::CreateObject("Board", CanvasRect());
    auto* r = static_cast<UIRect*>(o->GetTransform());
    r->SetAnchorMin({0, 0});
    r->SetAnchorMax({1, 1});
    // With the anchors at opposite corners, a zero size delta makes the board exactly as large as
    // its parent, the canvas.
    r->SetSizeDelta({0, 0});
    board = o->AddComponent<PaintingBoard>();
    board->handlePainted.Add([this] { ++painted; });
  }

  // Turns a board point into the screen pixel to touch, for a canvas scale of 1: {10, 20} becomes
  // {550, 980}. At scale 2 the recorded point is only half as far from the centre.
  static Vector2 Screen(Vector2 boardPoint) { return kCentre + boardPoint; }
  std::vector<Vector3> Positions() {
    std::vector<Vector3> out;
    for (const auto& v : board->GetMesh().vertices) out.push_back(v.position);
    return out;
  }

  PaintingBoard* board = nullptr;
  int painted = 0;
};

TEST_F(PaintingBoardTest, ATapRecordsOnePointDrawsNothingAndEndsTheStroke) {
  InputSimulator::Finger().Tap(Screen({10, 20}));
  EXPECT_EQ(board->points, (std::vector<Vector2>{{10, 20}}));
  EXPECT_EQ(painted, 1);
  EXPECT_FALSE(board->isDown);
  EXPECT_TRUE(board->GetMesh().vertices.empty());
  EXPECT_EQ(board->screenScale, 1);
  EXPECT_EQ(board->screenOffsetX, 540);
  EXPECT_EQ(board->screenOffsetY, 960);
}

TEST_F(PaintingBoardTest, AStrokeRecordsAPointEveryFrameUntilTheRelease) {
  InputSimulator finger = InputSimulator::Finger();
  finger.Press(Screen({0, 0}));
  finger.MoveTo(Screen({30, 0}), 3);
  EXPECT_EQ(painted, 0);
  finger.Release();  // the release frame records nothing
  // The press gives {0, 0} and three moves of 10 give the rest: four points, three segments, 3 x 4
  // = 12 vertices and 3 x 2 = 6 triangles.
  EXPECT_EQ(board->points, (std::vector<Vector2>{{0, 0}, {10, 0}, {20, 0}, {30, 0}}));
  EXPECT_EQ(painted, 1);
  World::Current().Step();
  EXPECT_EQ(board->GetMesh().vertices.size(), 12u);
  EXPECT_EQ(board->GetMesh().TriangleCount(), 6u);
}

TEST_F(PaintingBoardTest, OnlyOneChanceRefusesANewStrokeUntilErased) {
  InputSimulator finger = InputSimulator::Finger();
  // A one-point tap leaves the chance open.
  finger.Tap(Screen({5, 5}));
  finger.Drag(Screen({0, 0}), Screen({0, 20}), 2);
  // One point from the tap plus three from the drag, at y 0, 10 and 20. The tap was reported too,
  // so painted is 2 although only the drag used up the chance.
  ASSERT_EQ(board->points.size(), 4u);
  EXPECT_EQ(painted, 2);

  finger.Drag(Screen({100, 100}), Screen({100, 200}), 2);
  EXPECT_EQ(board->points.size(), 4u);
  EXPECT_EQ(painted, 2) << "a refused stroke is not reported";

  board->Erase();
  EXPECT_TRUE(board->points.empty());
  EXPECT_TRUE(board->NeedsRebuild());
  finger.Drag(Screen({100, 100}), Screen({100, 200}), 2);
  EXPECT_EQ(board->points, (std::vector<Vector2>{{100, 100}, {100, 150}, {100, 200}}));
  EXPECT_EQ(painted, 3);
}

TEST_F(PaintingBoardTest, WithMoreChancesStrokesJoinIntoOnePolyline) {
  board->onlyOneChance = false;
  InputSimulator finger = InputSimulator::Finger();
  finger.Drag(Screen({0, 0}), Screen({10, 0}), 1);
  finger.Drag(Screen({10, 10}), Screen({20, 10}), 1);
  EXPECT_EQ(board->points, (std::vector<Vector2>{{0, 0}, {10, 0}, {10, 10}, {20, 10}}));
  EXPECT_EQ(painted, 2);
  // Three quads: the joining segment from the first stroke's end is drawn too.
  EXPECT_EQ(board->GetMesh().vertices.size(), 12u);
}

TEST_F(PaintingBoardTest, HoldingStillAddsRepeatedPointsThatDrawNothing) {
  InputSimulator finger = InputSimulator::Finger();
  finger.Press(Screen({0, 0}));
  World::Current().Run(2);
  finger.MoveTo(Screen({10, 0}), 1);
  finger.Release();
  EXPECT_EQ(board->points, (std::vector<Vector2>{{0, 0}, {0, 0}, {0, 0}, {10, 0}}));
  // Two of the three segments have zero length and so no direction to widen across; only {0, 0} to
  // {10, 0} yields vertices.
  EXPECT_EQ(Positions(), (std::vector<Vector3>{{0, 1, 0}, {10, 1, 0}, {10, -1, 0}, {0, -1, 0}}));
}

TEST_F(PaintingBoardTest, EachSegmentIsAQuadAsWideAsTheThicknessSays) {
  // The default thickness 2: a segment 2 units wide.
  board->AddPoint({0, 0});
  board->AddPoint({10, 0});
  const UIMesh& mesh = board->GetMesh();
  EXPECT_EQ(Positions(), (std::vector<Vector3>{{0, 1, 0}, {10, 1, 0}, {10, -1, 0}, {0, -1, 0}}));
  EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 2, 3, 0}));
  for (const auto& v : mesh.vertices) {
    EXPECT_EQ(v.color, (Color32{0, 0, 0, 255}));
    EXPECT_EQ(v.normal, Vector3{});
    EXPECT_EQ(v.tangent, Vector4{});
    EXPECT_EQ(v.uv0, Vector2{});
    EXPECT_EQ(v.uv1, Vector2{});
  }

  struct Case {
    float thickness;
    // Half the width is 2 / thickness: 4 gives 0.5, 1 gives 2 and 0.5 gives 4, so a larger value
    // draws a thinner line.
    float halfWidth;
  } cases[] = {{4, 0.5f}, {1, 2}, {0.5f, 4}};
  for (const auto& c : cases) {
    board->thickness = c.thickness;
    // Marks the mesh for a rebuild, since the points are unchanged and only the thickness differs
    // from the last build.
    board->SetVerticesDirty();
    EXPECT_EQ(Positions(), (std::vector<Vector3>{
                               {0, c.halfWidth, 0}, {10, c.halfWidth, 0}, {10, -c.halfWidth, 0}, {0, -c.halfWidth, 0}}))
        << "thickness " << c.thickness;
  }

  // Vertical, in a colour of its own; a thickness of 0 draws nothing.
  board->thickness = 2;
  board->SetColor({1, 0, 0, 0.5f});
  board->Erase();
  board->AddPoint({0, 0});
  board->AddPoint({0, 10});
  // Corners run along the left side of the direction of travel and back along the right; for an
  // upward segment, left is x = -1.
  EXPECT_EQ(Positions(), (std::vector<Vector3>{{-1, 0, 0}, {-1, 10, 0}, {1, 10, 0}, {1, 0, 0}}));
  // Alpha 0.5 x 255 = 127.5, rounded up to 128.
  EXPECT_EQ(board->GetMesh().vertices[0].color, (Color32{255, 0, 0, 128}));
  board->thickness = 0;
  board->SetVerticesDirty();
  EXPECT_TRUE(board->GetMesh().vertices.empty());
}

TEST_F(PaintingBoardTest, PointsAreInCanvasUnitsFromTheScreenCentre) {
  // Measured before the first frame: a canvas scaled by 2 halves the distances.
  canvas->SetScaleFactor(2);
  InputSimulator::Finger().Tap(Screen({100, -40}));
  EXPECT_EQ(board->screenScale, 2);
  EXPECT_EQ(board->points, (std::vector<Vector2>{{50, -20}}));
}

TEST_F(PaintingBoardTest, AMouseAloneDrawsAtTheMousePosition) {
  InputSimulator mouse = InputSimulator::Mouse();
  mouse.Drag(Screen({0, 0}), Screen({0, -10}), 1);
  EXPECT_EQ(board->points, (std::vector<Vector2>{{0, 0}, {0, -10}}));
  EXPECT_EQ(painted, 1);
}

TEST_F(PaintingBoardTest, AFailingListenerIsLoggedAndTheOthersStillHear) {
  int later = 0;
  // Removes the counter added in SetUp, so the throwing listener comes first and later proves that
  // the one after it was still called.
  board->handlePainted.Clear();
  board->handlePainted.Add([] { throw Error("listener broke"); });
  board->handlePainted.Add([&] { ++later; });
  ScopedLogCapture log;
  InputSimulator::Finger().Tap(Screen({0, 0}));
  EXPECT_EQ(later, 1);
  EXPECT_TRUE(log->Contains("Invoke(0) ERROR!")) << log->All();
  EXPECT_TRUE(log->Contains("listener broke")) << log->All();
}

}  // namespace
