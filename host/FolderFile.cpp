#include "host/FolderFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

namespace Host {

namespace fs = std::filesystem;

namespace {

bool IsBelow(const fs::path& root, const fs::path& file) {
  auto [rootEnd, fileIt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  return rootEnd == root.end();
}

// A folder descriptor closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

}  // namespace

FolderFile::~FolderFile() {
  if (fd_ >= 0) ::close(fd_);
}

FolderFile::FolderFile(FolderFile&& other) noexcept
    : outcome_(other.outcome_),
      path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      status_(other.status_) {}

FolderFile& FolderFile::operator=(FolderFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    outcome_ = other.outcome_;
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
    status_ = other.status_;
  }
  return *this;
}

FolderFile FolderFile::Open(const fs::path& root, std::string_view requestPath) {
  fs::path file;
  Outcome outcome = Resolve(root, requestPath, file);
  if (outcome != Outcome::Opened) return FolderFile(outcome);
  FolderFile opened = OpenBelow(root, file.lexically_relative(root));
  if (opened.outcome_ == Outcome::Opened) opened.path_ = std::move(file);
  return opened;
}

FolderFile::Outcome FolderFile::Resolve(const fs::path& root, std::string_view requestPath, fs::path& file) {
  if (requestPath.find('\0') != std::string_view::npos) return Outcome::Missing;
  fs::path relative = fs::path(requestPath).relative_path();
  for (const auto& part : relative)
    if (part == "..") return Outcome::Outside;
  // Links inside the folder may point out of it: what they lead to must still lie below the
  // root, the index.html a folder adds included (it may be a link too).
  std::error_code ec;
  file = fs::weakly_canonical(root / relative, ec);
  if (ec) return Outcome::Missing;
  if (!IsBelow(root, file)) return Outcome::Outside;
  if (fs::is_directory(file, ec)) {
    file = fs::weakly_canonical(file / "index.html", ec);
    if (ec) return Outcome::Missing;
    if (!IsBelow(root, file)) return Outcome::Outside;
  }
  return fs::is_regular_file(file, ec) ? Outcome::Opened : Outcome::Missing;
}

FolderFile FolderFile::OpenBelow(const fs::path& root, const fs::path& relative) {
  Descriptor folder(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return FolderFile(Outcome::Missing);
  std::vector<fs::path> parts(relative.begin(), relative.end());
  if (parts.empty()) return FolderFile(Outcome::Missing);
  // A link met now was not there when the path was resolved: refused like any way out.
  auto refused = [] { return FolderFile(errno == ENOENT || errno == ENOTDIR ? Outcome::Missing : Outcome::Outside); };
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    int next = ::openat(folder.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return refused();
    folder.Reset(next);
  }
  // Non-blocking: a pipe swapped in for the file must not hold the open.
  int fd = ::openat(folder.get(), parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return refused();
  FolderFile opened(Outcome::Opened);
  opened.fd_ = fd;
  if (::fstat(fd, &opened.status_) != 0 || !S_ISREG(opened.status_.st_mode)) return FolderFile(Outcome::Missing);
  return opened;
}

}  // namespace Host
