#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Asset.h"

namespace Engine {

// Every bundle of a content build and the bundles each depends on.
class BundleManifest : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::BundleManifest;
  struct Bundle {
    std::string name;
    std::vector<std::string> dependencies;  // direct, in order
  };
  BundleManifest(std::string name, std::vector<Bundle> bundles);
  AssetKind Kind() const override { return kKind; }

  std::vector<std::string> GetAllAssetBundles() const;
  // Empty for an unknown bundle.
  std::vector<std::string> GetDirectDependencies(std::string_view bundleName) const;
  // Every bundle the bundle needs, directly or not, each once, a bundle's own dependencies
  // before it (depth first, in the listed order). A cycle is followed no further.
  std::vector<std::string> GetAllDependencies(std::string_view bundleName) const;

 private:
  const Bundle* Find(std::string_view bundleName) const;
  std::vector<Bundle> bundles_;
};

}  // namespace Engine
