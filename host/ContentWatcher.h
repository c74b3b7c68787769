#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace Host {

// Watches a folder and everything below it (inotify) for files written, moved in or out, or
// removed; folders made later are watched too. Names that start with "." are left out, as the
// packer leaves them out, and so is one folder below the root (the dev cache, when it lies there).
class ContentWatcher {
 public:
  // Throws std::runtime_error when the system refuses to watch.
  explicit ContentWatcher(std::filesystem::path root, std::filesystem::path skip = {});
  ~ContentWatcher();
  ContentWatcher(const ContentWatcher&) = delete;
  ContentWatcher& operator=(const ContentWatcher&) = delete;

  struct FileEvent {
    std::string path;  // relative to the root, "/" between parts
    bool written;      // written or moved in; else removed or moved out
  };
  // What happened to files since the last call, in order, without waiting. When the system
  // dropped events (its queue was full), the answer holds the root itself as ".".
  std::vector<FileEvent> Poll();

 private:
  void WatchTree(const std::filesystem::path& folder);
  bool Skipped(const std::filesystem::path& path) const;

  std::filesystem::path root_;
  std::filesystem::path skip_;
  int fd_ = -1;
  std::map<int, std::filesystem::path> folders_;  // by watch descriptor
};

}  // namespace Host
