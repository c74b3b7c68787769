/*
 * Checks rotations and matrices by applying them and comparing the results within a small
 * tolerance, since the sines and roots involved are not exact in floats.
 */
#include <gtest/gtest.h>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"

using namespace Engine;

namespace {
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Quaternion, EulerRoundTripsIntoZeroTo360) {
  struct Case {
    Vector3 in, out;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}},       {{30, 0, 0}, {30, 0, 0}},      {{0, -90, 0}, {0, 270, 0}},
      {{10, 20, 30}, {10, 20, 30}}, {{-10, 380, 0}, {350, 20, 0}}, {{0, 0, 725}, {0, 0, 5}},
  };
  // Angles come back in the range from 0 up to but not including 360: -10 becomes 350, and 725
  // loses two full turns and becomes 5.
  for (const auto& c : cases) {
    Vector3 e = Quaternion::Euler(c.in).eulerAngles();
    ExpectNear(e, c.out);
    for (float v : {e.x, e.y, e.z}) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LT(v, 360.0f);
    }
  }
}

TEST(Quaternion, RotatesVectorsAboutTheUpAxis) {
  // A quarter turn about y takes forward to right, and one about z takes right to up, which fixes
  // the direction of positive angles.
  ExpectNear(Quaternion::Euler(0, 90, 0) * Vector3{0, 0, 1}, {1, 0, 0});
  ExpectNear(Quaternion::Euler(0, 0, 90) * Vector3{1, 0, 0}, {0, 1, 0});
}

TEST(Matrix4x4, TRSAndInverseUndoEachOther) {
  Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {2, 2, 2});
  Vector3 p{4, -5, 6};
  ExpectNear(m.Inverse().MultiplyPoint(m.MultiplyPoint(p)), p);
  // Scaling and rotating leave the origin in place, so just the translation shows.
  ExpectNear(m.MultiplyPoint({0, 0, 0}), {1, 2, 3});
}

TEST(Quaternion, LookRotationTurnsForwardAlongTheDirectionWithUpKeptUp) {
  const Vector3 directions[] = {{0.6f, 0, 0.8f}, {0, 0, -1}, {-1, 0, 0}, {1, 2, -3}, {0, -1, 0}, {0, 1, 0}};
  for (Vector3 d : directions) {
    SCOPED_TRACE(testing::Message() << d.x << ", " << d.y << ", " << d.z);
    Quaternion q = Quaternion::LookRotation(d);
    ExpectNear(q * Vector3::forward(), d.Normalized(), 1e-5f);
    // The right axis stays level unless the view is straight up or down.
    if (d.x != 0 || d.z != 0) {
      EXPECT_NEAR((q * Vector3::right()).y, 0, 1e-5);
    }
  }
  // A zero vector has no direction to face, so the result is exactly the identity.
  EXPECT_EQ(Quaternion::LookRotation({}), Quaternion::identity());
}
