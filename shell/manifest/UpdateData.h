#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Error.h"
#include "shell/manifest/UpdateDataItem.h"

namespace App {

// An update manifest text that cannot be read.
class UpdateDataError : public Engine::Error {
 public:
  using Engine::Error::Error;
};

// The update manifest "update.txt": the content version and the pack files that make it up.
// Keys match the member names exactly; unknown keys are ignored; an absent key keeps the default.
struct UpdateData {
  std::optional<std::string> version;               // content version, dotted decimal
  std::optional<std::vector<UpdateDataItem>> list;  // pack files in mounting order
  std::optional<std::string> downloadRoot;          // prefix of the pack files' download addresses
  std::optional<std::string> updateURL;             // template of the update address
  std::optional<std::string> tag = "_";             // replaces "[tag]" in the update address
  // Written only when present; checked by the update flow, not here.
  std::optional<std::string> signature;  // Base64
  std::optional<std::string> publicKey;  // Base64

  // Throws UpdateDataError naming `source` and the reason for bad JSON or a member of the wrong type.
  static UpdateData Parse(std::string_view text, std::string_view source = "update.txt");
  // Compact JSON (indent < 0) or indented, keys in member order, absent texts as null.
  std::string ToJson(int indent = -1) const;

  bool operator==(const UpdateData&) const = default;
};

}  // namespace App
