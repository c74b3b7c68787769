/*
 * Holds which bundle depends on which, with a reason for each edge, and looks for cycles.
 * CheckAcyclic walks the edges through DependenciesOf and, on finding a cycle, builds its message
 * from the stored reasons.
 */
#include "tools/pack/DependencyGraph.h"

#include <algorithm>

#include "tools/pack/PackError.h"

namespace Vestan::Pack {

DependencyGraph::DependencyGraph(std::vector<std::string> bundles,
                                 std::map<std::string, std::map<std::string, std::string>> edges)
    : bundles_(std::move(bundles)), edges_(std::move(edges)) {}

std::vector<std::string> DependencyGraph::DependenciesOf(const std::string& bundle) const {
  std::vector<std::string> out;
  auto it = edges_.find(bundle);
  if (it != edges_.end())
    for (const auto& [dep, why] : it->second) out.push_back(dep);
  return out;
}

void DependencyGraph::CheckAcyclic() const {
  enum class Mark { None, Open, Done };
  std::map<std::string, Mark> marks;
  std::vector<std::string> path;

  // Depth first; a bundle met again while still open closes a cycle.
  auto visit = [&](auto&& self, const std::string& bundle) -> void {
    marks[bundle] = Mark::Open;
    path.push_back(bundle);
    for (const auto& dep : DependenciesOf(bundle)) {
      // A bundle not met before gets a new entry here, value-initialized to None.
      Mark m = marks[dep];
      if (m == Mark::Open) {
        // The path may lead into the cycle from outside, so the message starts where dep first
        // stands. With path A, B, C and dep B it reads "B -> C -> B", followed by the reasons for
        // B to C and C to B.
        auto start = std::find(path.begin(), path.end(), dep);
        std::string cycle, reasons;
        for (auto it = start; it != path.end(); ++it) {
          const std::string& next = (it + 1 == path.end()) ? dep : *(it + 1);
          cycle += *it + " -> ";
          reasons += "\n  " + edges_.at(*it).at(next);
        }
        throw PackError("dependency cycle between bundles: " + cycle + dep + reasons);
      }
      if (m == Mark::None) self(self, dep);
    }
    path.pop_back();
    // Done bundles are not walked again, so shared dependencies cost one visit.
    marks[bundle] = Mark::Done;
  };
  for (const auto& b : bundles_)
    if (marks[b] == Mark::None) visit(visit, b);
}

}  // namespace Vestan::Pack
