/*
 * Builds the small archives that the unzip tests read. Entries are handed to libzip in order, and
 * zip_close then compresses and writes them. Failures are thrown as runtime_error, so a test stops
 * at a broken fixture.
 */
#include "tests/shell/utils/ZipFixture.h"

#include <zip.h>

#include <fstream>
#include <stdexcept>

namespace Testing {

void WriteZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries, const std::string& password,
              uint16_t method) {
  if (entries.empty()) {
    // libzip writes no file for an empty archive: an end-of-central-directory record alone.
    std::ofstream out(path, std::ios::binary);
    // The four signature bytes and 18 zero bytes make the 22-byte record, with zero entries and no
    // comment.
    out.write("PK\x05\x06", 4);
    out.write(std::string(18, '\0').data(), 18);
    return;
  }
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive) throw std::runtime_error("cannot make test archive " + path.string());
  for (const auto& entry : entries) {
    zip_int64_t index;
    // The slash is cut off because zip_dir_add adds its own.
    if (!entry.name.empty() && entry.name.back() == '/') {
      index = zip_dir_add(archive, entry.name.substr(0, entry.name.size() - 1).c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // The final 0 leaves the buffer with the caller. libzip reads it during zip_close, so the
      // entries must stay alive and unchanged until then.
      zip_source_t* source = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
      index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
      if (index >= 0 && !password.empty()) {
        if (zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), method, password.c_str()) != 0) {
          throw std::runtime_error(std::string("cannot encrypt test entry: ") + zip_strerror(archive));
        }
      }
    }
    if (index < 0) throw std::runtime_error("cannot add test entry " + entry.name + ": " + zip_strerror(archive));
  }
  if (zip_close(archive) != 0) throw std::runtime_error("cannot write test archive " + path.string());
}

}  // namespace Testing
