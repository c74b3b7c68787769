/*
 * Covers components that place, turn or order objects by camera angles, screen points or height.
 * Most of them look up their default driver or camera and apply their result during a frame, so
 * these tests build a small scene, step the world and read transforms. The sibling order is driven
 * by direct calls instead: GenerateNodes collects the children with their heights, then SortNodes
 * rearranges them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "shell/support/Billboard.h"
#include "shell/support/Moving3D.h"
#include "shell/support/MovingLayer.h"
#include "shell/support/Point2D.h"
#include "shell/support/SiblingLayer.h"

namespace {

using Engine::SceneObject;
using Engine::Vector3;
using Engine::World;
using namespace Vestan::Support;

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// The scene's driver "Main/Focus" turning the main camera.
class MovingLayerTest : public testing::Test {
 protected:
  void SetUp() override {
    // The camera is created first so that the driver finds one to turn; without it Moving3D logs a
    // warning.
    SceneObject::Create("Main Camera")->AddComponent<Engine::Camera>();
    SceneObject* main = SceneObject::Create("Main");
    driver = SceneObject::Create("Focus", main->GetTransform())->AddComponent<Moving3D>();
  }
  SceneObject* Layer(Vector3 at) {
    SceneObject* o = SceneObject::Create("Layer");
    // Shifts are measured from this position, so it is set before the component is added.
    o->GetTransform()->SetLocalPosition(at);
    o->AddComponent<MovingLayer>();
    return o;
  }
  Moving3D* driver = nullptr;
};

TEST_F(MovingLayerTest, DeeperLayersShiftMorePerDegree) {
  SceneObject* deep = Layer({1, 2, 100});
  SceneObject* flat = Layer({1, 2, 0});
  // This frame lets the layers find the driver while its angles are still zero.
  World::Current().Step();
  EXPECT_EQ(deep->GetComponent<MovingLayer>()->moving.Get(), driver);  // found by the default path
  EXPECT_FLOAT_EQ(deep->GetComponent<MovingLayer>()->speed, 1);
  driver->SetY(10);
  driver->SetX(-3);
  World::Current().Step();
  // At speed 1 the shift is the angle times z / 100: yaw 10 moves x from 1 to 11, pitch -3 moves y
  // from 2 to -1, and z stays.
  ExpectNear(deep->GetTransform()->GetLocalPosition(), {11, -1, 100});
  EXPECT_EQ(flat->GetTransform()->GetLocalPosition(), (Vector3{1, 2, 0}));
}

TEST_F(MovingLayerTest, AStillDriverChangesNothingAfterTheFirstAppliedFrame) {
  SceneObject* layer = Layer({0, 0, 50});
  World::Current().Step();
  driver->SetY(4);
  World::Current().Step();
  // Half the depth gives half the shift: 4 * 50 / 100 = 2.
  ExpectNear(layer->GetTransform()->GetLocalPosition(), {2, 0, 50});
  // The layer is moved by hand to a place it would not choose; it stays there only if the layer
  // writes nothing while the angles are unchanged.
  layer->GetTransform()->SetLocalPosition({7, 7, 7});
  World::Current().Run(3);
  EXPECT_EQ(layer->GetTransform()->GetLocalPosition(), (Vector3{7, 7, 7}));
}

TEST_F(MovingLayerTest, SetTargetTakesTheObjectsMotionOrNone) {
  auto* layer = Layer({0, 0, 10})->GetComponent<MovingLayer>();
  // This comes before the first frame, so it also shows that a null target does not stop the
  // default lookup in the step below.
  layer->SetTarget(nullptr);  // no object: nothing changes
  World::Current().Step();
  EXPECT_EQ(layer->moving.Get(), driver);
  // The new object carries no Moving3D, so the old driver is dropped, not kept.
  layer->SetTarget(SceneObject::Create("Plain"));
  EXPECT_EQ(layer->moving.Get(), nullptr);
}

// A camera at the origin looking along +z with 90 degrees of view on a 1000 x 500 screen.
class Point2DTest : public testing::Test {
 protected:
  void SetUp() override {
    // The screen is 2:1, so the horizontal half extent at any depth is twice the vertical one; the
    // expected pixels depend on it.
    Engine::Screen::SetSize(1000, 500);
    SceneObject::Create("Main Camera")->AddComponent<Engine::Camera>()->SetFieldOfView(90);
    marker = SceneObject::Create("Marker");
    point = SceneObject::Create("Tree")->AddComponent<Point2D>();
    point->target = marker->GetTransform();
  }
  SceneObject* marker = nullptr;
  Point2D* point = nullptr;
};

TEST_F(Point2DTest, TheMarkerSitsOnTheObjectsScreenPoint) {
  point->GetTransform()->SetPosition({4, -2, 10});
  World::Current().Step();
  EXPECT_EQ(point->targetCamera.Get(), Engine::Camera::main());
  // At depth 10 a 90-degree view reaches 10 units up and 20 sideways. So x is 500 + 4 / 20 * 500 =
  // 600 and y is 250 - 2 / 10 * 250 = 200, while z keeps the depth.
  ExpectNear(point->screenPos, {600, 200, 10});
  EXPECT_FLOAT_EQ(point->DistanceToScreen(), 10);
  // The marker takes the screen point with z set to 0, not the depth.
  ExpectNear(marker->GetTransform()->GetPosition(), {600, 200, 0});
}

TEST_F(Point2DTest, BehindTheCameraTheMarkerStillMovesAndTheDistanceIsNegative) {
  point->GetTransform()->SetPosition({0, 0, -10});
  World::Current().Step();
  EXPECT_FLOAT_EQ(point->DistanceToScreen(), -10);
  // The object lies on the camera's axis, so it projects to the screen centre whatever the sign of
  // its depth.
  ExpectNear(marker->GetTransform()->GetPosition(), {500, 250, 0});
}

TEST(Billboard, In3DModeItFacesAwayFromTheOrigin) {
  auto* board = SceneObject::Create("Board")->AddComponent<Billboard>();
  board->is2d = false;
  // No camera exists here, as this mode works from the board's position alone. The expected
  // forward is (3, 0, 4) divided by its length 5; height is left out, so the board does not tilt.
  board->GetTransform()->SetPosition({3, 1, 4});
  World::Current().Step();
  // Looking at (6, 1, 8): horizontally along (3, 0, 4).
  ExpectNear(board->GetTransform()->GetForward(), {0.6f, 0, 0.8f}, 1e-5f);
}

TEST(Billboard, In2DModeItTakesTheCamerasRotationTimesTheRatio) {
  SceneObject* camera = SceneObject::Create("Main Camera");
  camera->AddComponent<Engine::Camera>();
  camera->GetTransform()->SetEulerAngles({0, 40, 0});
  auto* board = SceneObject::Create("Board")->AddComponent<Billboard>();
  // The ratio is still at its default here, which passes on the full 40 degrees.
  World::Current().Step();
  EXPECT_EQ(board->targetCamera.Get(), camera->GetTransform());
  EXPECT_NEAR(board->GetTransform()->GetEulerAngles().y, 40, 1e-3);
  // Scaling the vector part is not the same as halving the angle. For 40 degrees, vector over
  // scalar part is tan 20 = 0.364; half of that is 0.182, the tangent of 10.3 degrees, which
  // doubles to 20.6.
  board->ratio = 0.5f;
  World::Current().Step();
  // Half the vector part of a 40-degree turn, normalised: about 20.6 degrees.
  float halfTurn = 2 * std::atan(0.5f * std::tan(20 * Engine::Mathf::Deg2Rad)) * Engine::Mathf::Rad2Deg;
  EXPECT_NEAR(board->GetTransform()->GetEulerAngles().y, halfTurn, 1e-3);
}

// Lists the names in sibling order, the order that SortNodes changes.
std::vector<std::string> ChildNames(const Engine::Transform* parent) {
  std::vector<std::string> names;
  for (int i = 0; i < parent->GetChildCount(); ++i) names.push_back(parent->GetChild(i)->GetSceneObject()->GetName());
  return names;
}

TEST(SiblingLayer, HigherChildrenComeFirstSoLowerOnesDrawInFront) {
  SceneObject* root = SceneObject::Create("Map");
  // The heights are not in creation order, so a sort that did nothing would leave a, b, c and
  // fail.
  for (auto [name, y] : {std::pair{"a", 10.0f}, std::pair{"b", -5.0f}, std::pair{"c", 30.0f}})
    SceneObject::Create(name, root->GetTransform())->GetTransform()->SetLocalPosition({0, y, 0});
  auto* layer = root->AddComponent<SiblingLayer>();
  // SortNodes works on the entries collected here, so this call has to come first; without an
  // argument it takes the component's own children.
  layer->GenerateNodes();
  layer->SortNodes();
  EXPECT_EQ(ChildNames(root->GetTransform()), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(layer->values[0].value, 30);
}

TEST(SiblingLayer, RegeneratingFollowsTheChildrenByIndexAndGoneChildrenAreDropped) {
  SceneObject* root = SceneObject::Create("Map");
  std::vector<SceneObject*> kids;
  for (const char* name : {"a", "b", "c", "d"}) kids.push_back(SceneObject::Create(name, root->GetTransform()));
  auto* layer = root->AddComponent<SiblingLayer>();
  layer->GenerateNodes(root->GetTransform());
  ASSERT_EQ(layer->values.size(), 4u);
  // Immediate destruction removes the children before the next call, without a frame in between.
  World::Current().DestroyImmediate(kids[1]);
  World::Current().DestroyImmediate(kids[3]);
  // The entries shrink from four to two, and the second one, which pointed at b, must now point at
  // c.
  layer->GenerateNodes(root->GetTransform());
  ASSERT_EQ(layer->values.size(), 2u);
  EXPECT_EQ(layer->values[0].transform.Get(), kids[0]->GetTransform());
  EXPECT_EQ(layer->values[1].transform.Get(), kids[2]->GetTransform());

  // A child gone since the last rebuild is left out of the order.
  kids[2]->GetTransform()->SetLocalPosition({0, 5, 0});
  SceneObject::Create("e", root->GetTransform());
  layer->GenerateNodes(root->GetTransform());
  // The entries are a, c and e at this point. Destroying a without a rebuild leaves an entry with
  // no transform, which SortNodes has to drop before it places c (height 5) ahead of e (0).
  World::Current().DestroyImmediate(kids[0]);
  layer->SortNodes();
  EXPECT_EQ(layer->values.size(), 2u);
  EXPECT_EQ(ChildNames(root->GetTransform()), (std::vector<std::string>{"c", "e"}));
}

TEST(TransformValue, TheLargerValueComesFirstAndEqualOnesCompareEqual) {
  // Null transforms will do, because the comparison uses the values alone.
  TransformValue high{nullptr, 5}, low{nullptr, 3}, same{nullptr, 5};
  EXPECT_EQ(high.CompareTo(low), -1);
  EXPECT_EQ(low.CompareTo(high), 1);
  EXPECT_EQ(high.CompareTo(same), 0);
  // Less-than means "comes first", so an ordinary ascending sort puts the highest value in front;
  // equal values are not less either way, as sorting requires.
  EXPECT_TRUE(high < low);
  EXPECT_FALSE(high < same);
}

}  // namespace
