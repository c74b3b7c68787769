#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string_view>

namespace Host {

// The file below a folder that a request path names (a folder's own index.html for a folder),
// opened for reading. Links inside the folder are followed while they stay inside it; the
// file is then opened along its resolved path with no link followed, so a link swapped in
// after the check makes the open fail instead of leading out of the folder.
class FolderFile {
 public:
  enum class Outcome { Opened, Missing, Outside };

  // `root` is canonical; `requestPath` is the decoded path of the request.
  static FolderFile Open(const std::filesystem::path& root, std::string_view requestPath);

  FolderFile() = default;
  ~FolderFile();
  FolderFile(FolderFile&& other) noexcept;
  FolderFile& operator=(FolderFile&& other) noexcept;
  FolderFile(const FolderFile&) = delete;
  FolderFile& operator=(const FolderFile&) = delete;

  Outcome outcome() const { return outcome_; }
  // The resolved file; set when opened.
  const std::filesystem::path& path() const { return path_; }
  int fd() const { return fd_; }
  // The opened file's status (size, times, inode).
  const struct stat& status() const { return status_; }

 private:
  explicit FolderFile(Outcome outcome) : outcome_(outcome) {}
  // Resolves the request path to a canonical file inside the root, or says why there is none.
  static Outcome Resolve(const std::filesystem::path& root, std::string_view requestPath, std::filesystem::path& file);
  // Opens the file along `relative` from the root, refusing any link on the way.
  static FolderFile OpenBelow(const std::filesystem::path& root, const std::filesystem::path& relative);

  Outcome outcome_ = Outcome::Missing;
  std::filesystem::path path_;
  int fd_ = -1;
  struct stat status_ {};
};

}  // namespace Host
