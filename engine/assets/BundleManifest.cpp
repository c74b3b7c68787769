/*
 * Turns the manifest payload into a searchable list of bundles, and such a list back into a
 * payload. Decode cuts the text into rows and passes the finished list to the constructor, which
 * indexes it by name. Queries about one bundle go through Find, and the full dependency list comes
 * from a recursive walk that calls Find for each name it reaches.
 */
#include "engine/assets/BundleManifest.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

namespace Engine {

BundleManifest::BundleManifest(std::string name, std::vector<Bundle> bundles)
    : Asset(std::move(name)), bundles_(std::move(bundles)) {
  // The index keys point into the names held by bundles_, so adding, removing or renaming entries
  // after this loop would leave dangling keys.
  index_.reserve(bundles_.size());
  // The first of two entries with one name wins, as a front-to-back search would find it.
  for (size_t i = 0; i < bundles_.size(); ++i) index_.emplace(bundles_[i].name, i);
}

// Names are written as they are, so they must hold no tab or line break: Decode splits on those.
std::string BundleManifest::Encode(const std::vector<Bundle>& bundles) {
  std::string out;
  for (const auto& b : bundles) {
    out += b.name;
    for (const auto& d : b.dependencies) {
      out += '\t';
      out += d;
    }
    out += '\n';
  }
  return out;
}

std::shared_ptr<BundleManifest> BundleManifest::Decode(std::string name, const std::vector<uint8_t>& payload,
                                                       std::string& error) {
  std::string_view text(reinterpret_cast<const char*>(payload.data()), payload.size());
  std::vector<Bundle> bundles;
  size_t line = 0;
  while (!text.empty()) {
    ++line;
    size_t end = text.find('\n');
    std::string_view row = text.substr(0, end);
    // A last row without a line break still counts, while a closing line break adds no empty row
    // after it.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    Bundle bundle;
    size_t tab = row.find('\t');
    bundle.name = std::string(row.substr(0, tab));
    if (bundle.name.empty()) {
      error = "line " + std::to_string(line) + " has no bundle name";
      return nullptr;
    }
    // For "ui\tcore\tfonts" the first pass cuts the row to "core\tfonts" and takes "core"; the
    // second takes "fonts", finds no further tab and ends the loop.
    while (tab != std::string_view::npos) {
      row = row.substr(tab + 1);
      tab = row.find('\t');
      std::string_view dependency = row.substr(0, tab);
      if (dependency.empty()) {
        error = "line " + std::to_string(line) + " (" + bundle.name + ") has an empty dependency name";
        return nullptr;
      }
      bundle.dependencies.emplace_back(dependency);
    }
    bundles.push_back(std::move(bundle));
  }
  return std::make_shared<BundleManifest>(std::move(name), std::move(bundles));
}

const BundleManifest::Bundle* BundleManifest::Find(std::string_view bundleName) const {
  auto it = index_.find(bundleName);
  return it == index_.end() ? nullptr : &bundles_[it->second];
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
  // The starting bundle counts as visited, so a cycle back to it does not list it as its own
  // dependency.
  std::unordered_set<std::string> visited{std::string(bundleName)};
  std::function<void(const std::string&)> visit = [&](const std::string& name) {
    const Bundle* b = Find(name);
    if (!b) return;
    for (const auto& dep : b->dependencies) {
      // Marked before the visit, which ends cycles, and listed after it, which puts needs first.
      // With a needing b and c, and b needing c, the result is c, b. A name missing from the
      // manifest is still listed, but leads nowhere.
      if (!visited.insert(dep).second) continue;
      visit(dep);
      out.push_back(dep);
    }
  };
  visit(std::string(bundleName));
  return out;
}

}  // namespace Engine
