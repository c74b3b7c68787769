#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Vestan::Utils {

// Whole-file saves and reads. Errors are Engine::IOError naming the file and the reason.
class FileUtil final {
 public:
  FileUtil() = delete;

  // Writes the bytes as the whole file. When the last "/" of the name stands after its first
  // character, the folder before it is made first (with its parents). The bytes go to a
  // temporary file in the same folder that replaces the old file only once it is complete, so a
  // crash or a full disk never leaves a partly written file under the name.
  static void Save(const std::string& filename, std::span<const uint8_t> bytes);
  // Save of the text's UTF-8 bytes, without a byte-order mark.
  static void SaveString(const std::string& filename, std::string_view text);
  // The whole text of the file as UTF-8, absent when there is no such file. A UTF-8 byte-order
  // mark is dropped; a UTF-16 one (either byte order) has the text converted to UTF-8.
  static std::optional<std::string> ReadString(const std::string& filename);
};

}  // namespace Vestan::Utils
