/*
 * Reads and writes single manifest members under one set of rules. The readers tell an absent key,
 * which yields the caller's fallback, from a present one of the wrong type, which throws
 * UpdateDataError with the caller's location text in front.
 */
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/manifest/UpdateData.h"

// Member reads shared by the manifest records: an absent key leaves the default, a member of
// the wrong type is an error naming where it was found.
namespace App::ManifestJson {

// Absent and null differ: with a fallback of "_", a missing key gives "_", while an explicit null
// gives no text at all.
inline std::optional<std::string> ReadText(const nlohmann::json& object, const char* key,
                                           std::optional<std::string> fallback, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end()) return fallback;
  if (it->is_null()) return std::nullopt;
  if (!it->is_string()) throw UpdateDataError(where + ": \"" + key + "\" must be a string or null");
  return it->get<std::string>();
}

inline int32_t ReadInt32(const nlohmann::json& object, const char* key, int32_t fallback, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end()) return fallback;
  if (it->is_number_integer()) {
    // Unsigned values are compared before any signed conversion: 18446744073709551615 read as
    // int64_t would become -1 and pass the range check. A fraction such as 1.5 is no integer and
    // goes straight to the error.
    bool fits = it->is_number_unsigned()
                    ? it->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
                    : it->get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                          it->get<int64_t>() <= std::numeric_limits<int32_t>::max();
    if (fits) return static_cast<int32_t>(it->get<int64_t>());
  }
  throw UpdateDataError(where + ": \"" + key + "\" must be an integer from -2147483648 to 2147483647");
}

// Null is written for an absent text, which ReadText turns back into an absent text.
inline nlohmann::ordered_json TextOrNull(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace App::ManifestJson
