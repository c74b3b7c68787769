/*
 * A float RGBA value with per-channel arithmetic, blending and conversion to and from bytes; the
 * operators treat alpha like the other channels and do not clamp.
 */
#pragma once

#include <cstdint>

#include "engine/math/Mathf.h"

namespace Engine {

// A colour of floats, usually each in [0, 1].
struct Color {
  float r = 0, g = 0, b = 0, a = 1;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}

  constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  // Exact float comparison, so computed colours may differ by rounding.
  constexpr bool operator==(const Color&) const = default;

  static Color Lerp(Color x, Color y, float t) {
    // Only t is clamped; channels outside [0, 1] stay outside.
    t = Mathf::Clamp01(t);
    return x + (y - x) * t;
  }
  // 8-bit channels, rounded and clamped.
  static uint8_t ToByte(float v) { return static_cast<uint8_t>(Mathf::Clamp01(v) * 255.0f + 0.5f); }
  // Bytes survive a round trip: 128 becomes about 0.502, and ToByte truncates 128.5 back to 128.
  static constexpr Color FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
  }

  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
};

}  // namespace Engine
