/*
 * Adds and subtracts on one function-local counter; the render target sweep in Live lowers it
 * through Deleted, so sweeping precedes reading.
 */
#include "engine/render/GlObjects.h"

#include "engine/render/RenderTarget.h"
#include "engine/render/TextureCache.h"

namespace Engine {

namespace {
int& Count() {
  static int count = 0;
  return count;
}
}  // namespace

void GlObjects::Created(int count) { Count() += count; }
void GlObjects::Deleted(int count) { Count() -= count; }

int GlObjects::Live() {
  TextureCache::Sweep();
  RenderTarget::Sweep();
  return Count();
}

}  // namespace Engine
