#pragma once

#include <array>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace Engine {

// Column-major 4x4 matrix: m[column * 4 + row]; vectors are columns, so T * R * S applies S first.
struct Matrix4x4 {
  std::array<float, 16> m{};

  static Matrix4x4 identity();
  static Matrix4x4 TRS(Vector3 t, const Quaternion& r, Vector3 s);
  static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
  static Matrix4x4 Perspective(float fovDegrees, float aspect, float zNear, float zFar);

  float& operator()(int row, int col) { return m[col * 4 + row]; }
  float operator()(int row, int col) const { return m[col * 4 + row]; }

  Matrix4x4 operator*(const Matrix4x4& o) const;
  Vector4 operator*(Vector4 v) const;
  Vector3 MultiplyPoint(Vector3 p) const;  // with perspective divide
  // Every vertex drawn goes through here: the three rows needed, without the fourth.
  Vector3 MultiplyPoint3x4(Vector3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
  }
  Vector3 MultiplyVector(Vector3 v) const;
  Matrix4x4 Inverse() const;  // identity when singular
  bool operator==(const Matrix4x4&) const = default;
};

}  // namespace Engine
