#pragma once

#include <cstdint>
#include <string_view>

namespace Vestan::Pack {

// The app orders versions by one number: each dotted part p shifts the number, n = n * 1000 + p,
// in 32-bit arithmetic. The packer checks its versions against the same number.
class VersionNumber {
 public:
  // The app's number for a version text (parts that are not numbers are skipped; wraps around).
  static int32_t Of(std::string_view version);
  // Whether the text is plain dotted decimal with parts 0-999 whose number does not wrap, so
  // that versions with the same number of parts order as they read.
  static bool IsWellFormed(std::string_view version);
  static size_t PartCount(std::string_view version);
};

}  // namespace Vestan::Pack
