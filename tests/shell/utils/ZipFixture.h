#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Testing {

struct ZipEntry {
  std::string name;     // a name ending in "/" is a folder entry
  std::string content;  // file entries only
};

// Writes a zip archive with the entries in order (compressed); with a password every file
// entry is encrypted with the given method (a libzip ZIP_EM_* value).
void WriteZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries, const std::string& password = "",
              uint16_t method = 0);

}  // namespace Testing
