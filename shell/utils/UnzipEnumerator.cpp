/*
 * Unpacks a zip archive through libzip as a small state machine whose state is the open archive
 * handle. Without a handle, MoveNext opens the archive; with one, it takes the next entry, which
 * is skipped, made as a folder or streamed into a file. The handle, the read buffer and the entry
 * position last from call to call, so the archive name and output folder must be set before the
 * first one. Running out of entries frees the buffer and closes the handle, after which a further
 * MoveNext starts a new pass at the first entry.
 */
#include "shell/utils/UnzipEnumerator.h"

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "engine/core/Error.h"
#include "engine/core/Log.h"

namespace Vestan::Utils {

namespace {

constexpr size_t kBufferBytes = 8192;

struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// A failed zip_open leaves only a code, with no archive to ask for a message. The text belongs to
// the error object, so it is copied before zip_error_fini.
std::string ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace

UnzipEnumerator::UnzipEnumerator() : bytes(kBufferBytes) {}

UnzipEnumerator::~UnzipEnumerator() { Close(); }

// Tracks the depth below the folder part by part and fails as soon as it drops under 0, even if
// later parts go down again. "a/../b" runs 1, 0, 1 and passes; "a/../../b" runs 1, 0, -1 and
// fails. Backslashes separate parts too.
bool UnzipEnumerator::StaysInside(const std::string& name) {
  if (name.empty()) return true;
  if (name[0] == '/' || name[0] == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // a drive ("C:")
  int depth = 0;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    std::string_view part(name.data() + start, end - start);
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    start = end + 1;
  }
  return true;
}

bool UnzipEnumerator::MoveNext() {
  if (!zipInputStream) return Open();
  return Step();
}

bool UnzipEnumerator::Open() {
  if (filename.empty() || output.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(output, ec);
  if (ec) {
    Engine::Log::Error("[UnzipEnumerator]IOError: cannot make the folder " + output + ": " + ec.message());
    return false;
  }
  int code = 0;
  zip_t* archive = zip_open(filename.c_str(), ZIP_RDONLY, &code);
  if (!archive) {
    Engine::Log::Error("[UnzipEnumerator]IOError: cannot open " + filename + ": " + ZipErrorText(code));
    return false;
  }
  if (!password.empty()) zip_set_default_password(archive, password.c_str());
  zipInputStream = archive;
  nextEntry_ = 0;
  count_ = static_cast<int32_t>(zip_get_num_entries(archive, 0));
  // Step frees the buffer at the end of a pass. A read into an empty buffer returns 0, which
  // ExtractFile would take for the end of the entry.
  bytes.assign(kBufferBytes, 0);
  isCompleted_ = false;
  return true;
}

void UnzipEnumerator::Close() {
  if (zipInputStream) zip_discard(zipInputStream);
  zipInputStream = nullptr;
}

bool UnzipEnumerator::Step() {
  ++index_;
  int64_t entry = nextEntry_;
  if (entry >= zip_get_num_entries(zipInputStream, 0)) {
    bytes.clear();
    bytes.shrink_to_fit();
    isCompleted_ = true;
    Close();
    return false;
  }
  // Advanced before the entry is handled, so after an IOError the next MoveNext goes on with the
  // following entry.
  ++nextEntry_;

  const char* stored = zip_get_name(zipInputStream, static_cast<zip_uint64_t>(entry), ZIP_FL_ENC_GUESS);
  std::string name = stored ? stored : "";
  if (name.empty()) return true;
  if (!StaysInside(name)) {
    Engine::Log::Warning("[UnzipEnumerator] skipped " + name + " in " + filename + ": it would lie outside " + output);
    return true;
  }
  // Resolved by name, the same way it was checked: "a/../b" is written as "b" and never passes
  // through whatever "a" is on disk.
  std::string target = (std::filesystem::path(output) / name).lexically_normal().string();
  if (name.back() == '/') {
    std::error_code ec;
    std::filesystem::create_directories(target, ec);
    if (ec)
      throw Engine::IOError("[UnzipEnumerator] " + filename + ": cannot make the folder " + target + ": " +
                            ec.message());
    return true;
  }
  ExtractFile(entry, name, target);
  if (outputFiles) outputFiles->push_back(name);
  return true;
}

void UnzipEnumerator::ExtractFile(int64_t entry, const std::string& name, const std::string& target) {
  auto where = "[UnzipEnumerator] " + filename + ": " + name + ": ";
  // libzip leaks the readers it set up when it refuses an entry's encryption method (a damaged
  // header can claim "strong encryption"), so such an entry is refused before it is opened.
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(zipInputStream, static_cast<zip_uint64_t>(entry), 0, &stat) != 0)
    throw Engine::IOError(where + zip_strerror(zipInputStream));
  if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE &&
      !zip_encryption_method_supported(stat.encryption_method, 0))
    throw Engine::IOError(where + "Encryption method not supported");
  std::unique_ptr<zip_file_t, ZipFileCloser> source(
      zip_fopen_index(zipInputStream, static_cast<zip_uint64_t>(entry), 0));
  if (!source) throw Engine::IOError(where + zip_strerror(zipInputStream));
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(target.c_str(), "wb"));
  if (!file) throw Engine::IOError(where + "cannot write " + target + ": " + std::strerror(errno));
  while (true) {
    // Reads at most one buffer per turn: an entry of 20000 bytes takes at least three reads.
    zip_int64_t got = zip_fread(source.get(), bytes.data(), bytes.size());
    if (got == 0) break;
    if (got < 0) throw Engine::IOError(where + zip_file_strerror(source.get()));
    if (std::fwrite(bytes.data(), 1, static_cast<size_t>(got), file.get()) != static_cast<size_t>(got)) {
      throw Engine::IOError(where + "cannot write " + target + ": " + std::strerror(errno));
    }
  }
  // Closed explicitly because buffered bytes may fail to reach the disk only here, and the deleter
  // would drop that error. The release keeps the deleter from closing the file again.
  if (std::fclose(file.release()) != 0)
    throw Engine::IOError(where + "cannot write " + target + ": " + std::strerror(errno));
}

}  // namespace Vestan::Utils
