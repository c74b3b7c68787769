#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/BundleNames.h"

namespace Engine {

// Every bundle of a content build and the bundles each depends on. Held flat for content of
// hundreds of thousands of bundles: the names in one shared BundleNames, every dependency list
// a range of name ids in one array.
class BundleManifest : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::BundleManifest;
  struct Bundle {
    std::string name;
    std::vector<std::string> dependencies;  // direct, in order
  };
  BundleManifest(std::string name, const std::vector<Bundle>& bundles);
  AssetKind Kind() const override { return kKind; }

  // The payload: a line per bundle, its name and then each direct dependency after a tab. Plain
  // lines read in a fraction of the time JSON takes, which start-up feels with many bundles.
  static std::string Encode(const std::vector<Bundle>& bundles);
  // None, with the reason in error, for a line without a name or with an empty dependency.
  static std::shared_ptr<BundleManifest> Decode(std::string name, const std::vector<uint8_t>& payload,
                                                std::string& error);

  // Every bundle name in the listed order, shared rather than copied by whoever keeps it.
  const std::shared_ptr<const BundleNames>& Names() const { return names_; }
  std::vector<std::string> GetAllAssetBundles() const { return names_->ToVector(); }
  bool Contains(std::string_view bundleName) const { return names_->Contains(bundleName); }
  // Empty for an unknown bundle.
  std::vector<std::string> GetDirectDependencies(std::string_view bundleName) const;
  // Every bundle the bundle needs, directly or not, each once, a bundle's own dependencies
  // before it (depth first, in the listed order). A cycle is followed no further.
  std::vector<std::string> GetAllDependencies(std::string_view bundleName) const;

 private:
  // The lists as read, before the dependency names are turned into ids.
  struct Listing {
    std::string names;                           // every bundle name, back to back
    std::vector<uint32_t> nameEnds;              // where each name ends in names
    std::vector<std::string_view> dependencies;  // every direct dependency, bundle after bundle
    std::vector<uint32_t> dependencyEnds;        // where each bundle's dependencies end
  };
  BundleManifest(std::string name, Listing listing);
  static Listing ListingOf(const std::vector<Bundle>& bundles);

  // A name id is a bundle's position (the first, for a repeated name) or, past the bundles, an
  // entry of unlisted_.
  std::string_view NameOf(uint32_t id) const;
  // The dependency ids of the bundle at that position.
  const uint32_t* DependenciesBegin(uint32_t position) const;
  const uint32_t* DependenciesEnd(uint32_t position) const { return dependencies_.data() + dependencyEnds_[position]; }

  std::shared_ptr<const BundleNames> names_;
  std::vector<std::string> unlisted_;     // dependency names that are no bundle of the manifest
  std::vector<uint32_t> dependencyEnds_;  // where each bundle's dependencies end in dependencies_
  std::vector<uint32_t> dependencies_;    // name ids
};

}  // namespace Engine
