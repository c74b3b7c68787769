#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// The known names closest to a mistyped one, for error lines that say what was meant.
class NearNames {
 public:
  // Up to limit names of candidates within a few edits of name (letter case ignored), closest
  // first (ties in candidate order). Names too long to be a typing slip get none.
  static std::vector<std::string> Of(std::string_view name, const std::vector<std::string>& candidates,
                                     size_t limit = 3);
  // The fewest insertions, deletions and substitutions that turn a into b, letter case ignored.
  static size_t Distance(std::string_view a, std::string_view b);
  // "'a', 'b' or 'c'"; empty for no names.
  static std::string Listed(const std::vector<std::string>& names);
};

}  // namespace Engine
