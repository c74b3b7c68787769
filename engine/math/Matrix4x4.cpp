/*
 * Builds transform and projection matrices and applies, combines and inverts them. Elements go
 * through the (row, col) accessor except in Inverse, which works on the flat column-major array.
 * New matrices start as all zeros, so each builder writes only the elements that differ from zero
 * or from identity. Both projections assume a camera looking down negative z and map the near
 * plane to depth -1 and the far plane to 1.
 */
#include "engine/math/Matrix4x4.h"

#include <cmath>

namespace Engine {

Matrix4x4 Matrix4x4::identity() {
  Matrix4x4 r;
  r(0, 0) = r(1, 1) = r(2, 2) = r(3, 3) = 1;
  return r;
}

Matrix4x4 Matrix4x4::TRS(Vector3 t, const Quaternion& q0, Vector3 s) {
  // Without this, a quaternion that is not of unit length would distort the rotation part.
  Quaternion q = q0.Normalized();
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  Matrix4x4 r;
  // Each of the first three columns is a rotated axis times its scale. For 90 degrees about z, zz
  // and wz are both 0.5, so with s.x = 2 the first column becomes (0, 2, 0).
  r(0, 0) = (1 - 2 * (yy + zz)) * s.x;
  r(1, 0) = (2 * (xy + wz)) * s.x;
  r(2, 0) = (2 * (xz - wy)) * s.x;
  r(0, 1) = (2 * (xy - wz)) * s.y;
  r(1, 1) = (1 - 2 * (xx + zz)) * s.y;
  r(2, 1) = (2 * (yz + wx)) * s.y;
  r(0, 2) = (2 * (xz + wy)) * s.z;
  r(1, 2) = (2 * (yz - wx)) * s.z;
  r(2, 2) = (1 - 2 * (xx + yy)) * s.z;
  r(0, 3) = t.x;
  r(1, 3) = t.y;
  r(2, 3) = t.z;
  r(3, 3) = 1;
  return r;
}

// Each pair of bounds must differ, since the differences are divisors. With l = 0 and rt = 800, x
// = 400 gives 400 * 2 / 800 - 1 = 0, the centre.
Matrix4x4 Matrix4x4::Ortho(float l, float rt, float b, float t, float n, float f) {
  Matrix4x4 r = identity();
  r(0, 0) = 2 / (rt - l);
  r(1, 1) = 2 / (t - b);
  r(2, 2) = -2 / (f - n);
  r(0, 3) = -(rt + l) / (rt - l);
  r(1, 3) = -(t + b) / (t - b);
  r(2, 3) = -(f + n) / (f - n);
  return r;
}

Matrix4x4 Matrix4x4::Perspective(float fov, float aspect, float n, float f) {
  Matrix4x4 r;
  // fov is the full vertical angle, so half of it goes into the tangent: 90 degrees gives c = 1.
  float c = 1.0f / std::tan(fov * Mathf::Deg2Rad / 2);
  r(0, 0) = c / aspect;
  r(1, 1) = c;
  r(2, 2) = -(f + n) / (f - n);
  r(2, 3) = -2 * f * n / (f - n);
  // Puts -z into w, so the later divide by w shrinks distant points. With n = 1 and f = 3, z = -1
  // gives -1 / 1 = -1 and z = -3 gives 3 / 3 = 1.
  r(3, 2) = -1;
  return r;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
  // A separate result keeps both operands intact while they are still being read, so a matrix can
  // be multiplied by itself.
  Matrix4x4 r;
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += (*this)(row, k) * o(k, col);
      r(row, col) = s;
    }
  return r;
}

Vector4 Matrix4x4::operator*(Vector4 v) const {
  const Matrix4x4& a = *this;
  return {a(0, 0) * v.x + a(0, 1) * v.y + a(0, 2) * v.z + a(0, 3) * v.w,
          a(1, 0) * v.x + a(1, 1) * v.y + a(1, 2) * v.z + a(1, 3) * v.w,
          a(2, 0) * v.x + a(2, 1) * v.y + a(2, 2) * v.z + a(2, 3) * v.w,
          a(3, 0) * v.x + a(3, 1) * v.y + a(3, 2) * v.z + a(3, 3) * v.w};
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
  Vector4 r = *this * Vector4{p, 1};
  // Affine matrices give w = 1 and the divide changes nothing. When w is close to zero the point
  // comes back undivided.
  if (std::fabs(r.w) > Mathf::Epsilon) return {r.x / r.w, r.y / r.w, r.z / r.w};
  return r.xyz();
}

// With w = 0 the translation column drops out, while rotation and scale still act, so the length
// can change.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const { return (*this * Vector4{v, 0}).xyz(); }

Matrix4x4 Matrix4x4::Inverse() const {
  // Cofactor expansion over the column-major array.
  const float* a = m.data();
  // Holds the adjugate, already transposed: inv[4] is the signed 3x3 minor that leaves out row 1
  // and column 0. It is separate from the source because later entries still need the original
  // elements.
  std::array<float, 16> inv{};
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  // Each group of four fills one row of the result and leaves out the source column of the same
  // number; this one uses nothing from a[4] to a[7].
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] -
           a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] +
           a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] -
           a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] +
            a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
            a[8] * a[2] * a[5];
  // Column 0 of the source times row 0 of the adjugate gives the determinant, so no further minors
  // are needed.
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  // The limit is absolute, so tiny scales also count as singular: 0.00005 on all three axes gives
  // 1.25e-13 and returns identity.
  if (std::fabs(det) < 1e-12f) return identity();
  Matrix4x4 r;
  for (int i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
  return r;
}

}  // namespace Engine
