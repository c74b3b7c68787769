#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>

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

  // The payload: a line per bundle, its name and then each direct dependency after a tab. Plain
  // lines read in a fraction of the time JSON takes, which start-up feels with many bundles.
  static std::string Encode(const std::vector<Bundle>& bundles);
  // None, with the reason in error, for a line without a name or with an empty dependency.
  static std::shared_ptr<BundleManifest> Decode(std::string name, const std::vector<uint8_t>& payload, std::string& error);

  std::vector<std::string> GetAllAssetBundles() const;
  bool Contains(std::string_view bundleName) const { return Find(bundleName) != nullptr; }
  // Empty for an unknown bundle.
  std::vector<std::string> GetDirectDependencies(std::string_view bundleName) const;
  // Every bundle the bundle needs, directly or not, each once, a bundle's own dependencies
  // before it (depth first, in the listed order). A cycle is followed no further.
  std::vector<std::string> GetAllDependencies(std::string_view bundleName) const;

 private:
  const Bundle* Find(std::string_view bundleName) const;
  std::vector<Bundle> bundles_;
  std::unordered_map<std::string_view, size_t> index_;  // views into bundles_, fixed at construction
};

}  // namespace Engine
