#pragma once

#include <string>
#include <string_view>

namespace Engine {

// Asset names inside bundles are matched in lower case. Only ASCII letters change: the packer
// and the engine must agree byte for byte, whatever the locale.
class AssetName {
 public:
  static std::string Lower(std::string_view name) {
    std::string out(name);
    LowerInPlace(out);
    return out;
  }
  static void LowerInPlace(std::string& name) {
    for (char& c : name)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
};

}  // namespace Engine
