#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace App {

// One pack file of an update manifest.
struct UpdateDataItem {
  std::optional<std::string> file;       // pack file name; its description file is file + ".des"
  int32_t size = 0;                      // byte length of the pack file; checked when 1 or more
  std::optional<std::string> ver;        // version of this entry, dotted decimal
  std::optional<std::string> sha256;     // 64 lower-case hex digits of the pack file, when given
  int32_t desSize = 0;                   // byte length of the description file; checked when 1 or more
  std::optional<std::string> desSha256;  // 64 lower-case hex digits of the description file, when given

  // Throws UpdateDataError (see UpdateData.h) naming `where` when a member has the wrong type.
  static UpdateDataItem FromJson(const nlohmann::json& json, const std::string& where);
  nlohmann::ordered_json ToJson() const;

  bool operator==(const UpdateDataItem&) const = default;
};

}  // namespace App
