#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Vestan::Core {

// One bundle of a pack, as its description file lists it.
struct AssetDescribeItem {
  // The bundle name exactly as the store asks for it; absent when the entry has none.
  std::optional<std::string> key;
  // Where the bundle starts, counted from the end of the pack prefix.
  int32_t off = 0;
  // The bundle's length; carried in the format, not used when opening.
  int32_t len = 0;
  // SHA-256 of the bundle's bytes (64 lower-case hex digits); older description files have none,
  // and their bundles open unchecked.
  std::optional<std::string> sha256;

  bool operator==(const AssetDescribeItem&) const = default;
};

}  // namespace Vestan::Core
