/*
 * Destroys an asset once: marks it dead, then drops its data.
 */
#include "engine/assets/Asset.h"

namespace Engine {

void Asset::Destroy() {
  if (IsDestroyed()) return;
  Life()->alive = false;
  ReleaseData();
}

}  // namespace Engine
