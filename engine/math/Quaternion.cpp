/*
 * Builds rotations from angles, an axis or a viewing direction, blends them, applies them to
 * vectors and reads angles back. Angles are degrees at the interface and radians inside. The
 * builders return unit quaternions for usable input, which the vector product relies on.
 */
#include "engine/math/Quaternion.h"

#include <cmath>

namespace Engine {

Quaternion Quaternion::Euler(Vector3 d) {
  Quaternion qx = AngleAxis(d.x, {1, 0, 0});
  Quaternion qy = AngleAxis(d.y, {0, 1, 0});
  Quaternion qz = AngleAxis(d.z, {0, 0, 1});
  // The rightmost factor acts first: z, then x, then y. eulerAngles() reads its matrix elements
  // for this same order, so the two must change together.
  return qy * qx * qz;
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
  Vector3 n = axis.Normalized();
  // A quaternion stores half the angle: 90 degrees about y gives (0, 0.7071, 0, 0.7071).
  float half = degrees * Mathf::Deg2Rad * 0.5f;
  float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  Vector3 f = forward.Normalized();
  if (f == Vector3{}) return identity();
  Vector3 r = Vector3::Cross(up, f).Normalized();
  // When up is parallel to forward the cross product vanishes, so world y is tried, and then a
  // fixed x axis for a forward that is itself vertical.
  if (r == Vector3{}) r = Vector3::Cross(Vector3{0, 1, 0}, f).Normalized();
  if (r == Vector3{}) r = {1, 0, 0};
  Vector3 u = Vector3::Cross(f, r);
  // The rotation matrix has the columns r, u, f.
  float trace = r.x + u.y + f.z;
  Quaternion q;
  // The branches pick a component that is not near zero, as s is four times that component and
  // divides the others. Facing (0, 0, -1) with y up has trace -1 and ends in the y branch with s =
  // 4, giving (0, 1, 0, 0).
  if (trace > 0) {
    float s = std::sqrt(trace + 1) * 2;
    q = {(u.z - f.y) / s, (f.x - r.z) / s, (r.y - u.x) / s, s / 4};
  } else if (r.x > u.y && r.x > f.z) {
    float s = std::sqrt(1 + r.x - u.y - f.z) * 2;
    q = {s / 4, (u.x + r.y) / s, (f.x + r.z) / s, (u.z - f.y) / s};
  } else if (u.y > f.z) {
    float s = std::sqrt(1 + u.y - r.x - f.z) * 2;
    q = {(u.x + r.y) / s, s / 4, (f.y + u.z) / s, (f.x - r.z) / s};
  } else {
    float s = std::sqrt(1 + f.z - r.x - u.y) * 2;
    q = {(f.x + r.z) / s, (f.y + u.z) / s, s / 4, (r.y - u.x) / s};
  }
  return q.Normalized();
}

Quaternion Quaternion::Normalized() const {
  float m = std::sqrt(x * x + y * y + z * z + w * w);
  if (m < Mathf::Epsilon) return identity();
  return {x / m, y / m, z / m, w / m};
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b0, float t) {
  t = Mathf::Clamp01(t);
  Quaternion b = b0;
  float cosTheta = Dot(a, b);
  // q and -q are the same rotation, and flipping one makes the blend take the shorter way.
  if (cosTheta < 0) {
    b = {-b.x, -b.y, -b.z, -b.w};
    cosTheta = -cosTheta;
  }
  // Nearly equal rotations would divide by a sine close to zero, so they are blended linearly and
  // brought back to unit length.
  if (cosTheta > 0.9995f) {
    return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .Normalized();
  }
  float theta = std::acos(cosTheta);
  float sa = std::sin((1 - t) * theta) / std::sin(theta);
  float sb = std::sin(t * theta) / std::sin(theta);
  return {a.x * sa + b.x * sb, a.y * sa + b.y * sb, a.z * sa + b.z * sb, a.w * sa + b.w * sb};
}

// Equals q * v * conjugate(q) with two cross products, but only for a unit quaternion, as nothing
// is normalized here.
Vector3 Quaternion::operator*(Vector3 v) const {
  Vector3 u{x, y, z};
  Vector3 t = Vector3::Cross(u, v) * 2.0f;
  return v + t * w + Vector3::Cross(u, t);
}

Vector3 Quaternion::eulerAngles() const {
  // Inverse of Euler(): rotation matrix elements of q = qy * qx * qz.
  Quaternion q = Normalized();
  float m12 = 2 * (q.y * q.z - q.w * q.x);  // -sin(x)
  // Rounding can push the value just past 1, where asin would return NaN.
  float sx = Mathf::Clamp(-m12, -1.0f, 1.0f);
  float ax, ay, az;
  if (std::fabs(sx) < 0.99999f) {
    // asin covers only -90 to 90 degrees, so Euler(100, 0, 0) reads back as (80, 180, 180), the
    // same rotation.
    ax = std::asin(sx);
    float m02 = 2 * (q.x * q.z + q.w * q.y);
    float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    float m10 = 2 * (q.x * q.y + q.w * q.z);
    float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    ay = std::atan2(m02, m22);
    az = std::atan2(m10, m11);
  } else {
    // Gimbal lock: fold z into y.
    ax = sx > 0 ? Mathf::PI / 2 : -Mathf::PI / 2;
    float m01 = 2 * (q.x * q.y - q.w * q.z);
    float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    ay = std::atan2(-m01 * (sx > 0 ? 1.0f : -1.0f), m00);
    az = 0;
  }
  return {Mathf::Repeat360(ax * Mathf::Rad2Deg), Mathf::Repeat360(ay * Mathf::Rad2Deg),
          Mathf::Repeat360(az * Mathf::Rad2Deg)};
}

}  // namespace Engine
