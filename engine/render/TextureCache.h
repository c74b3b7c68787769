#pragma once

#include <cstdint>

namespace Engine {

class Asset;
class Texture2D;

// The GL textures of texture assets. A picture (Texture2D) is uploaded when first drawn and
// again whenever Apply was called since; a render texture description gives its target's
// colour. GL textures of assets that are gone are dropped by Sweep.
class TextureCache {
 public:
  // The GL texture to sample for an asset; the white texture for none or an asset of another kind.
  static unsigned Get(const Asset* asset);
  static unsigned Get(const Texture2D& texture);
  // A texture whose single channel is coverage, sampled as white with that alpha (glyph atlases).
  static unsigned GetAlpha(const Texture2D& texture);
  static unsigned White();
  // Deletes the GL textures of destroyed or freed pictures.
  static void Sweep();
  // Uploads made so far (for tests that watch the work done).
  static uint64_t UploadCount();
};

}  // namespace Engine
