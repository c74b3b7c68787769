#pragma once

#include <cstdint>
#include <functional>

#include "engine/render/DrawCall.h"

namespace Engine {

// Issues draw calls: binds the pass's program and state, the material's parameters as uniforms
// by name, streams the vertices and draws into whatever frame buffer is bound.
class GlDraw {
 public:
  static void Submit(const DrawCall& call);
  // Draw calls issued so far in the process.
  static uint64_t Count();
  // Told of every draw issued, with the GL texture bound as _MainTex (benchmarks replay them).
  using Observer = std::function<void(const DrawCall& call, unsigned mainTexture)>;
  static void SetObserver(Observer observer);
  // Frees the streaming buffers (their GL objects leave the tally).
  static void Release();
};

}  // namespace Engine
