#pragma once

#include <map>
#include <string>
#include <vector>

namespace Vestan::Pack {

// The bundles' direct dependencies, checked for cycles (the store opens a bundle's dependencies
// before the bundle, which a cycle makes meaningless).
class DependencyGraph {
 public:
  // bundle -> (dependency -> why); every bundle name of the content in `bundles`.
  DependencyGraph(std::vector<std::string> bundles, std::map<std::string, std::map<std::string, std::string>> edges);

  // Throws PackError naming the bundles of a cycle and the references that make it.
  void CheckAcyclic() const;
  // Direct dependencies of a bundle, by name.
  std::vector<std::string> DependenciesOf(const std::string& bundle) const;
  const std::vector<std::string>& bundles() const { return bundles_; }

 private:
  std::vector<std::string> bundles_;
  std::map<std::string, std::map<std::string, std::string>> edges_;
};

}  // namespace Vestan::Pack
