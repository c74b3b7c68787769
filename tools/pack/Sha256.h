#pragma once

#include <filesystem>
#include <string>

namespace Vestan::Pack {

// SHA-256 of a file as 64 lower-case hex digits, for the update manifest.
class Sha256 {
 public:
  // Throws PackError when the file cannot be read.
  static std::string OfFile(const std::filesystem::path& file);
};

}  // namespace Vestan::Pack
