#pragma once

#include <string>
#include <vector>

namespace Vestan::Utils {

class ZipUtil final {
 public:
  ZipUtil() = delete;

  // Unpacks the whole archive into `output` (see UnzipEnumerator). True when the whole archive
  // was passed, false when it could not be opened. `outputFiles`, when given, receives the
  // names of the files written.
  static bool UnzipFile(const std::string& filename, const std::string& output, const std::string& password,
                        std::vector<std::string>* outputFiles);
};

}  // namespace Vestan::Utils
