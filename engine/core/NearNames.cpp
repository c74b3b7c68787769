#include "engine/core/NearNames.h"

#include <algorithm>
#include <cctype>
#include <numeric>

namespace Engine {

namespace {
// Longer names are not compared: the cost is their length times each candidate's.
constexpr size_t kLongestName = 128;

char Folded(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
}  // namespace

size_t NearNames::Distance(std::string_view a, std::string_view b) {
  // One row of the edit table at a time.
  std::vector<size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), size_t(0));
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      size_t substitution = diagonal + (Folded(a[i - 1]) == Folded(b[j - 1]) ? 0 : 1);
      row[j] = std::min({above + 1, row[j - 1] + 1, substitution});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::vector<std::string> NearNames::Of(std::string_view name, const std::vector<std::string>& candidates,
                                       size_t limit) {
  if (name.empty() || name.size() > kLongestName) return {};
  // A slip of about one letter in three, and at least two.
  size_t allowed = std::max<size_t>(2, name.size() / 3);
  std::vector<std::pair<size_t, size_t>> near;  // distance, candidate index
  for (size_t i = 0; i < candidates.size(); ++i) {
    const std::string& candidate = candidates[i];
    if (candidate.size() > name.size() + allowed || candidate.size() + allowed < name.size()) continue;
    size_t distance = Distance(name, candidate);
    if (distance <= allowed) near.emplace_back(distance, i);
  }
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (size_t k = 0; k < near.size() && names.size() < limit; ++k) names.push_back(candidates[near[k].second]);
  return names;
}

std::string NearNames::Listed(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += "'" + names[i] + "'";
  }
  return text;
}

}  // namespace Engine
