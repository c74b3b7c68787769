/*
 * Holds a strong reference to each tracked asset in one list, which the reset registry's callback
 * empties. The sweep judges assets by reference count and goes round again after each release,
 * because a freed asset may have been the last holder of another.
 */
#include "engine/assets/Resources.h"

#include <algorithm>
#include <vector>

#include "engine/core/ResetRegistry.h"

namespace Engine {

namespace {
std::vector<std::shared_ptr<Asset>>& Tracked() {
  static std::vector<std::shared_ptr<Asset>> assets;
  static bool registered = ResetRegistry::Add("Resources", [] { assets.clear(); });
  (void)registered;
  return assets;
}
}  // namespace

// Track an asset once only: two entries alone bring its count to 2, and the sweep then takes it
// for used.
void Resources::Track(const std::shared_ptr<Asset>& asset) { Tracked().push_back(asset); }

void Resources::Forget(const std::shared_ptr<Asset>& asset) {
  auto& assets = Tracked();
  assets.erase(std::remove(assets.begin(), assets.end(), asset), assets.end());
}

size_t Resources::LoadedAssetCount() { return Tracked().size(); }

size_t Resources::UnloadUnusedAssets() {
  auto& assets = Tracked();
  size_t freed = 0;
  for (;;) {
    std::vector<std::shared_ptr<Asset>> kept, unused;
    for (auto& a : assets) {
      // One reference is the list's own, so a count of 2 or more means somebody else holds the
      // asset.
      bool used = a.use_count() > 1 || HasFlag(a->hideFlags, HideFlags::DontUnloadUnusedAsset);
      (used ? kept : unused).push_back(std::move(a));
    }
    // The list is whole again before anything in unused is freed.
    assets = std::move(kept);
    if (unused.empty()) break;
    freed += unused.size();
    unused.clear();  // frees them; what they held may now be unused too
  }
  return freed;
}

}  // namespace Engine
