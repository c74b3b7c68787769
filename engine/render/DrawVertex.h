#pragma once

#include <cstdint>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace Engine {

// One vertex as the GPU reads it: position, 8-bit colour, texture coordinates.
struct DrawVertex {
  Vector3 position;
  uint8_t color[4] = {255, 255, 255, 255};
  Vector2 uv;

  static DrawVertex Make(Vector3 position, Color c, Vector2 uv) {
    DrawVertex v;
    v.position = position;
    v.color[0] = Color::ToByte(c.r);
    v.color[1] = Color::ToByte(c.g);
    v.color[2] = Color::ToByte(c.b);
    v.color[3] = Color::ToByte(c.a);
    v.uv = uv;
    return v;
  }
};

}  // namespace Engine
