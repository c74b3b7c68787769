/*
 * Helpers for the text tests that load faces and raw font bytes and measure the ink of a laid-out
 * mesh. A face that cannot be loaded is recorded as a failed expectation, but the null handle is
 * still returned, so a test must assert the face before it goes on to use it.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Rect.h"
#include "engine/text/FontFace.h"
#include "engine/text/TextMesh.h"

namespace Engine::TextTest {

// The system's DejaVu Sans; a missing font fails the test.
inline std::shared_ptr<FontFace> DefaultFace() {
  std::string error;
  auto face = FontFace::Default(error);
  EXPECT_TRUE(face) << error;
  return face;
}

// A file that cannot be opened gives an empty vector without any failure, so check the size before
// cutting pieces from it.
inline std::vector<uint8_t> FontBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
inline std::vector<uint8_t> DefaultFontBytes() { return FontBytes(FontFace::kDefaultPath); }

// The fallbacks the demo ships (Debian's fonts-droid-fallback and fonts-symbola).
constexpr const char* kCjkFontPath = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
constexpr const char* kSymbolFontPath = "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf";

inline std::shared_ptr<FontFace> LoadFace(const char* path) {
  std::string error;
  auto face = FontFace::LoadFile(path, error);
  EXPECT_TRUE(face) << error;
  return face;
}

// The box around every quad of a mesh.
inline Rect InkBounds(const TextMesh& mesh) {
  // Without quads the starting extremes below would remain and form an inside-out box.
  if (mesh.quads.empty()) return {};
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (const TextQuad& q : mesh.quads) {
    x0 = std::min(x0, q.positionMin.x);
    y0 = std::min(y0, q.positionMin.y);
    x1 = std::max(x1, q.positionMax.x);
    y1 = std::max(y1, q.positionMax.y);
  }
  return Rect::MinMax(x0, y0, x1, y1);
}

}  // namespace Engine::TextTest
