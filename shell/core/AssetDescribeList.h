#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/AssetDescribeItem.h"

namespace Vestan::Core {

// The root object of a description file's index text: {"items": [{"key", "off", "len", "sha256"}, ...]}
// ("sha256" may be absent).
struct AssetDescribeList {
  std::optional<std::vector<AssetDescribeItem>> items;  // absent when the text has none

  // The JSON object mapper's read: members match by exact name, members the records do not
  // have are ignored, an absent or null member keeps its default. Throws Utils::JsonError
  // naming the place for bad JSON, a root that is not an object or a member of the wrong type
  // (offsets and lengths must be whole numbers that fit 32 bits).
  static AssetDescribeList FromJson(std::string_view json);
  // The mapper's write: compact JSON, members in declaration order, an absent key as null, an
  // absent digest left out.
  std::string ToJson() const;

  bool operator==(const AssetDescribeList&) const = default;
};

}  // namespace Vestan::Core
