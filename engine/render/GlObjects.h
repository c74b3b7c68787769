#pragma once

namespace Engine {

// A tally of the GL objects (textures, frame and render buffers, programs, buffers) the
// renderer holds, so a leak shows as a count that does not come back.
class GlObjects {
 public:
  static void Created(int count = 1);
  static void Deleted(int count = 1);
  // Drops the GL objects of assets that are gone, then counts what is live.
  static int Live();
};

}  // namespace Engine
