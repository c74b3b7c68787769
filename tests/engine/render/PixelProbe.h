#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "engine/assets/RenderTextureDescription.h"
#include "engine/assets/Texture2D.h"
#include "engine/math/Color.h"
#include "engine/render/RenderTarget.h"

namespace Testing {

// The colour of one pixel of a target, read back from the GPU.
inline Engine::Color PixelAt(Engine::RenderTarget& target, int x, int y) {
  auto rgba = target.ReadRGBA(x, y, 1, 1);
  if (rgba.size() < 4) return Engine::Color::clear();
  return Engine::Color::FromBytes(rgba[0], rgba[1], rgba[2], rgba[3]);
}

inline std::string Describe(Engine::Color c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
         std::to_string(c.a) + ")";
}

// Colours match within a small tolerance (rasteriser rounding, filtering).
inline testing::AssertionResult Near(Engine::Color actual, Engine::Color expected, float tolerance = 0.02f) {
  bool ok = std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
            std::abs(actual.b - expected.b) <= tolerance && std::abs(actual.a - expected.a) <= tolerance;
  if (ok) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "colour " << Describe(actual) << " is not near " << Describe(expected);
}

// A w x h picture with each pixel's colour from at(x, y), sampled exactly (point, clamped).
inline std::shared_ptr<Engine::Texture2D> Picture(int w, int h, const std::function<Engine::Color(int, int)>& at) {
  auto t = std::make_shared<Engine::Texture2D>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t->SetPixel(x, y, at(x, y));
  t->filterMode = Engine::FilterMode::Point;
  t->wrapMode = Engine::TextureWrapMode::Clamp;
  t->Apply();
  return t;
}

}  // namespace Testing
