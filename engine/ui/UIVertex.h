#pragma once

#include <cstdint>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace Engine {

// A colour of 8-bit channels, as vertices carry it.
struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 0;

  constexpr Color32() = default;
  constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
  static Color32 From(Color c) {
    return {Color::ToByte(c.r), Color::ToByte(c.g), Color::ToByte(c.b), Color::ToByte(c.a)};
  }
  constexpr bool operator==(const Color32&) const = default;
};

// One vertex of a UI mesh, in the graphic's local space. Attributes a graphic does not set stay zero.
struct UIVertex {
  Vector3 position;
  Vector3 normal;
  Vector4 tangent;
  Color32 color;
  Vector2 uv0;
  Vector2 uv1;

  constexpr bool operator==(const UIVertex&) const = default;
};

}  // namespace Engine
