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
  Vector3 MultiplyPoint3x4(Vector3 p) const;
  Vector3 MultiplyVector(Vector3 v) const;
  Matrix4x4 Inverse() const;  // identity when singular
  bool operator==(const Matrix4x4&) const = default;
};

}  // namespace Engine
