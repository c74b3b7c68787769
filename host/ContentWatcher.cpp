/*
 * Keeps one inotify watch per folder, since a watch covers a folder's direct entries but not what
 * lies in its subfolders. WatchTree adds the watches, called by the constructor for the root and
 * by Poll for folders that appear later, and folders_ maps each watch descriptor back to the path
 * its events belong to. Poll drains the non-blocking descriptor, joins that path with the event's
 * name and reports the result relative to the root.
 */
#include "host/ContentWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "engine/core/Log.h"

namespace Host {

namespace fs = std::filesystem;

namespace {
// Written and closed, moved in or out, removed; a folder made is watched in turn.
constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE | IN_DELETE_SELF;

bool Hidden(const fs::path& name) {
  std::string leaf = name.filename().string();
  return !leaf.empty() && leaf[0] == '.';
}
}  // namespace

ContentWatcher::ContentWatcher(fs::path root, fs::path skip)
    : root_(fs::absolute(root).lexically_normal()),
      skip_(skip.empty() ? fs::path() : fs::absolute(skip).lexically_normal()) {
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error(std::string("cannot watch files: ") + std::strerror(errno));
  WatchTree(root_);
}

ContentWatcher::~ContentWatcher() {
  if (fd_ >= 0) close(fd_);
}

bool ContentWatcher::Skipped(const fs::path& path) const {
  if (skip_.empty()) return false;
  // Compares whole path parts, so a skip folder /c/dev covers /c/dev/a but not /c/dev2.
  auto [s, p] = std::mismatch(skip_.begin(), skip_.end(), path.begin(), path.end());
  return s == skip_.end();
}

void ContentWatcher::WatchTree(const fs::path& folder) {
  if (Skipped(folder) || (folder != root_ && Hidden(folder))) return;
  // The watch comes before the listing, so a subfolder made during the walk is either listed or
  // reported as an event.
  int wd = inotify_add_watch(fd_, folder.c_str(), kEvents);
  if (wd < 0) {
    Engine::Log::WarningFormat("Cannot watch {0}: {1}", folder.string(), std::strerror(errno));
    return;
  }
  folders_[wd] = folder;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_directory(ec) && !it->is_symlink(ec)) WatchTree(it->path());
}

std::vector<ContentWatcher::FileEvent> ContentWatcher::Poll() {
  std::vector<FileEvent> changed;
  auto add = [&](std::string rel, bool written = true) { changed.push_back({std::move(rel), written}); };
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n <= 0) break;  // EAGAIN: nothing more waits
    for (char* at = buffer; at < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      at += sizeof(inotify_event) + event->len;
      // An overflow event carries watch descriptor -1, so it must be handled before the lookup.
      if (event->mask & IN_Q_OVERFLOW) {
        add(".");
        continue;
      }
      auto folder = folders_.find(event->wd);
      if (folder == folders_.end()) continue;
      // The kernel sends IN_IGNORED after IN_DELETE_SELF; by then the entry is gone and the lookup
      // above passes over it.
      if (event->mask & (IN_DELETE_SELF | IN_IGNORED)) {
        folders_.erase(folder);
        continue;
      }
      if (event->len == 0) continue;
      fs::path path = folder->second / event->name;
      if (Hidden(path) || Skipped(path)) continue;
      if (event->mask & IN_ISDIR) {
        // A folder made or moved in brings its files along: watch it and count them changed.
        if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
          WatchTree(path);
          std::error_code ec;
          for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec)) add(it->path().lexically_relative(root_).generic_string());
        }
        // A folder moved out gives one entry with its own path, none for the files in it.
        if (event->mask & (IN_DELETE | IN_MOVED_FROM)) add(path.lexically_relative(root_).generic_string(), false);
        continue;
      }
      // A file made is reported when it is closed after writing.
      if (event->mask & IN_CREATE) continue;
      // A file renamed inside a watched folder gives two entries: the old name with written false,
      // then the new one with true.
      add(path.lexically_relative(root_).generic_string(), (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) != 0);
    }
  }
  return changed;
}

}  // namespace Host
