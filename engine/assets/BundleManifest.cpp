#include "engine/assets/BundleManifest.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

namespace Engine {

BundleManifest::BundleManifest(std::string name, std::vector<Bundle> bundles)
    : Asset(std::move(name)), bundles_(std::move(bundles)) {}

const BundleManifest::Bundle* BundleManifest::Find(std::string_view bundleName) const {
  for (const auto& b : bundles_)
    if (b.name == bundleName) return &b;
  return nullptr;
}

std::vector<std::string> BundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> names;
  for (const auto& b : bundles_) names.push_back(b.name);
  return names;
}

std::vector<std::string> BundleManifest::GetDirectDependencies(std::string_view bundleName) const {
  const Bundle* b = Find(bundleName);
  return b ? b->dependencies : std::vector<std::string>{};
}

std::vector<std::string> BundleManifest::GetAllDependencies(std::string_view bundleName) const {
  std::vector<std::string> out;
  std::unordered_set<std::string> visited{std::string(bundleName)};
  std::function<void(const std::string&)> visit = [&](const std::string& name) {
    const Bundle* b = Find(name);
    if (!b) return;
    for (const auto& dep : b->dependencies) {
      if (!visited.insert(dep).second) continue;
      visit(dep);
      out.push_back(dep);
    }
  };
  visit(std::string(bundleName));
  return out;
}

}  // namespace Engine
