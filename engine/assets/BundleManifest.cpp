/*
 * Turns bundle lists into a flat table of name ids and answers dependency questions from it. Both
 * ways in, a vector of bundles or a decoded payload, first fill a Listing, and one private
 * constructor resolves its dependency names to ids. Queries find a bundle's position by name, walk
 * its id range and turn ids back into names.
 */
#include "engine/assets/BundleManifest.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace Engine {

BundleManifest::BundleManifest(std::string name, const std::vector<Bundle>& bundles)
    : BundleManifest(std::move(name), ListingOf(bundles)) {}

// The dependency views in listing must point at text that outlives this call and is not
// listing.names, which is moved away before the views are read.
BundleManifest::BundleManifest(std::string name, Listing listing)
    : Asset(std::move(name)),
      names_(std::make_shared<const BundleNames>(std::move(listing.names), std::move(listing.nameEnds))),
      dependencyEnds_(std::move(listing.dependencyEnds)) {
  dependencyEnds_.shrink_to_fit();
  dependencies_.reserve(listing.dependencies.size());
  // A dependency that is no bundle here is still reported by name; each such name is kept once.
  std::unordered_map<std::string_view, uint32_t> unlistedIds;
  for (std::string_view dependency : listing.dependencies) {
    uint32_t id = names_->Find(dependency);
    if (id == BundleNames::npos) {
      // Ids of unlisted names follow the bundles' positions: with 3 bundles the first such name
      // gets 3, the next 4. The id is computed before unlisted_ grows, so it matches the entry's
      // index there.
      auto [it, added] = unlistedIds.emplace(dependency, static_cast<uint32_t>(names_->size() + unlisted_.size()));
      if (added) unlisted_.emplace_back(dependency);
      id = it->second;
    }
    dependencies_.push_back(id);
  }
}

// The dependencies are views into bundles, which must stay alive until the constructor is done.
// Bundle a needing b and c, then b needing nothing, gives names "ab", nameEnds 1, 2 and
// dependencyEnds 2, 2.
BundleManifest::Listing BundleManifest::ListingOf(const std::vector<Bundle>& bundles) {
  Listing listing;
  for (const Bundle& b : bundles) {
    listing.names += b.name;
    listing.nameEnds.push_back(static_cast<uint32_t>(listing.names.size()));
    for (const std::string& d : b.dependencies) listing.dependencies.emplace_back(d);
    listing.dependencyEnds.push_back(static_cast<uint32_t>(listing.dependencies.size()));
  }
  return listing;
}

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
  // Positions are 32-bit.
  if (payload.size() >= BundleNames::npos) {
    error = "the manifest is " + std::to_string(payload.size()) + " bytes long, more than a manifest may be";
    return nullptr;
  }
  std::string_view text(reinterpret_cast<const char*>(payload.data()), payload.size());
  Listing listing;
  // Each line takes a byte of the payload at least, so these reserve no more than it earned.
  size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  listing.names.reserve(payload.size());
  listing.nameEnds.reserve(lines);
  listing.dependencyEnds.reserve(lines);
  size_t line = 0;
  while (!text.empty()) {
    ++line;
    size_t end = text.find('\n');
    std::string_view row = text.substr(0, end);
    // A last line without a line break empties text and ends the loop; a final line break adds no
    // extra row.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    size_t tab = row.find('\t');
    std::string_view bundle = row.substr(0, tab);
    // A blank line between others also ends up here, so it fails the whole manifest.
    if (bundle.empty()) {
      error = "line " + std::to_string(line) + " has no bundle name";
      return nullptr;
    }
    listing.names += bundle;
    listing.nameEnds.push_back(static_cast<uint32_t>(listing.names.size()));
    // For a row of a, b and c parted by tabs, the first pass leaves "b, tab, c" and takes b, the
    // second leaves c, finds no tab and stops after taking it. A tab at the end of a row yields an
    // empty name and is refused.
    while (tab != std::string_view::npos) {
      row = row.substr(tab + 1);
      tab = row.find('\t');
      std::string_view dependency = row.substr(0, tab);
      if (dependency.empty()) {
        error = "line " + std::to_string(line) + " (" + std::string(bundle) + ") has an empty dependency name";
        return nullptr;
      }
      // A view into the payload, which outlives the construction below.
      listing.dependencies.push_back(dependency);
    }
    listing.dependencyEnds.push_back(static_cast<uint32_t>(listing.dependencies.size()));
  }
  return std::shared_ptr<BundleManifest>(new BundleManifest(std::move(name), std::move(listing)));
}

std::string_view BundleManifest::NameOf(uint32_t id) const {
  return id < names_->size() ? (*names_)[id] : std::string_view(unlisted_[id - names_->size()]);
}

// Each list starts where the one before ends. With dependencyEnds_ 2, 2, 5, position 1 has the
// empty range 2 to 2 and position 2 has 2 to 5.
const uint32_t* BundleManifest::DependenciesBegin(uint32_t position) const {
  return dependencies_.data() + (position == 0 ? 0 : dependencyEnds_[position - 1]);
}

std::vector<std::string> BundleManifest::GetDirectDependencies(std::string_view bundleName) const {
  uint32_t position = names_->Find(bundleName);
  if (position == BundleNames::npos) return {};
  std::vector<std::string> names;
  for (const uint32_t* id = DependenciesBegin(position); id != DependenciesEnd(position); ++id)
    names.emplace_back(NameOf(*id));
  return names;
}

std::vector<std::string> BundleManifest::GetAllDependencies(std::string_view bundleName) const {
  uint32_t root = names_->Find(bundleName);
  if (root == BundleNames::npos) return {};
  std::vector<std::string> out;
  // The root counts as visited from the start, so a cycle leading back to it never lists it among
  // its own dependencies.
  std::unordered_set<uint32_t> visited{root};
  // Depth first on a stack of our own: a long chain in a downloaded manifest must not exhaust
  // the thread's. A bundle is reported when its own dependencies are done.
  struct Step {
    uint32_t bundle;
    const uint32_t* next;  // its next dependency to look at
  };
  std::vector<Step> path{{root, DependenciesBegin(root)}};
  while (!path.empty()) {
    Step& step = path.back();
    if (step.next == DependenciesEnd(step.bundle)) {
      uint32_t done = step.bundle;
      path.pop_back();
      // The root is the last to leave the path, which is then empty, so it is not reported.
      if (!path.empty()) out.emplace_back(NameOf(done));
      continue;
    }
    // The step moves on before anything is pushed, because push_back may move the path's elements
    // and leave the reference dangling.
    uint32_t id = *step.next++;
    // Names are marked when first met, not when done, which ends cycles. If a needs b and c, b
    // needs c and c needs a, the result for a is c, b.
    if (!visited.insert(id).second) continue;
    if (id < names_->size())
      path.push_back({id, DependenciesBegin(id)});
    else
      out.emplace_back(NameOf(id));  // no bundle, so nothing below it
  }
  return out;
}

}  // namespace Engine
