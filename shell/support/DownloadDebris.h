#pragma once

#include <cstdint>
#include <string>

namespace Vestan::Support {

// What an interrupted start leaves in the data folder: the temporary files of downloads and
// saves killed half-way, and partial downloads that can no longer be continued. Only names of
// those patterns are touched, never another file.
class DownloadDebris {
 public:
  struct Cleaned {
    int files = 0;
    uint64_t bytes = 0;
  };

  // Removes the debris anywhere under the folder and logs what was reclaimed.
  static Cleaned Clean(const std::string& folder);
  // True for a name the download and save steps give their temporary files.
  static bool IsTemporaryName(const std::string& filename);
};

}  // namespace Vestan::Support
