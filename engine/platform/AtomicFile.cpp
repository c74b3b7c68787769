/*
 * Writes the bytes under a temporary name, forces them to disk and only then renames the file over
 * the target. A failing step goes to Fail, which removes the temporary file and throws. Writers of
 * the same path share one temporary name, so their calls must not overlap.
 */
#include "engine/platform/AtomicFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "engine/core/Error.h"
#include "engine/core/Log.h"

namespace Engine {

namespace {
[[noreturn]] void Fail(const std::filesystem::path& path, const std::filesystem::path& temp,
                       const std::string& reason) {
  std::error_code ignored;
  std::filesystem::remove(temp, ignored);
  throw IOError(Log::Format("cannot write {0}: {1}", path.string(), reason));
}
}  // namespace

std::filesystem::path AtomicFile::TemporaryPath(const std::filesystem::path& path) {
  auto temp = path;
  temp += ".tmp";
  return temp;
}

void AtomicFile::Write(const std::filesystem::path& path, std::string_view bytes) {
  // Same folder as the target, so the rename never crosses file systems.
  const auto temp = TemporaryPath(path);
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (!file) Fail(path, temp, std::strerror(errno));
  // Cleared so that a leftover errno is not reported; a failure that sets none is given as EIO.
  errno = 0;
  int error = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0 ||
      ::fsync(fileno(file)) != 0)
    error = errno ? errno : EIO;
  // Closed even after an error, to release the handle; the first error is the one kept.
  if (std::fclose(file) != 0 && !error) error = errno ? errno : EIO;
  if (error) Fail(path, temp, std::strerror(error));

  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) Fail(path, temp, ec.message());
}

}  // namespace Engine
