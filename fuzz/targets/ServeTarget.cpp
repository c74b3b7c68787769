// `vestan serve`'s answer to one request, decided as the server decides it (no socket), over a
// folder with files and links, some leading out. The input is lines: the method (HEAD, else
// GET), the path, then Range, If-Range, If-None-Match and If-Modified-Since (an empty or missing
// line: not sent); "@etag" and "@date" in them stand for the named file's own validators. No
// answer may open a file outside the folder, and every part must lie inside its file.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "host/ByteRange.h"
#include "host/HttpDate.h"
#include "host/StaticAnswer.h"

namespace fs = std::filesystem;
using Host::ByteRange;
using Host::StaticAnswer;
using Host::StaticRequest;

namespace {

struct Folder {
  fs::path root;
  struct stat secret {};
};

// remote/ below the scratch folder, beside secret.txt that no answer may open.
const Folder& ServedFolder() {
  static const Folder folder = [] {
    Folder made;
    fs::path base = Fuzz::FreshFolder("serve");
    auto write = [](const fs::path& file, const std::string& text) {
      fs::create_directories(file.parent_path());
      Fuzz::WriteFile(file, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    };
    write(base / "secret.txt", "secret");
    write(base / "remote/index.html", "<p>home</p>");
    write(base / "remote/pack.bin", std::string(1000, 'p'));
    write(base / "remote/empty.bin", "");
    write(base / "remote/sub/index.html", "<p>sub</p>");
    fs::create_directories(base / "remote/linkdir");
    fs::create_symlink("../../secret.txt", base / "remote/linkdir/index.html");
    fs::create_symlink("../secret.txt", base / "remote/outside.txt");
    fs::create_directory_symlink("..", base / "remote/up");
    fs::create_symlink("pack.bin", base / "remote/latest.bin");
    fs::create_directory_symlink("sub", base / "remote/alias");
    made.root = fs::canonical(base / "remote");
    if (stat((base / "secret.txt").c_str(), &made.secret) != 0) std::abort();
    return made;
  }();
  return folder;
}

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  while (lines.size() < 6 && !text.empty()) {
    size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  lines.resize(6);
  return lines;
}

void Substitute(std::string& value, std::string_view token, const std::string& real) {
  for (size_t at = value.find(token); at != std::string::npos; at = value.find(token, at + real.size())) {
    value.replace(at, token.size(), real);
  }
}

// What must hold of every answer.
void Check(const Folder& folder, const StaticRequest& request, const StaticAnswer& answer) {
  const int status = answer.status;
  if (status == 403 || status == 404) {
    if (answer.file.fd() >= 0) std::abort();
    return;
  }
  if (status != 200 && status != 206 && status != 304 && status != 416) std::abort();
  const struct stat& file = answer.file.status();
  if (answer.file.fd() < 0 || !S_ISREG(file.st_mode)) std::abort();
  if (file.st_dev == folder.secret.st_dev && file.st_ino == folder.secret.st_ino) std::abort();
  const fs::path& path = answer.file.path();
  if (path.lexically_relative(folder.root).empty() || *path.lexically_relative(folder.root).begin() == "..") {
    std::abort();
  }
  if (answer.Header("ETag") != StaticAnswer::ETag(file)) std::abort();
  const auto size = static_cast<uint64_t>(file.st_size);
  const std::string contentRange = answer.Header("Content-Range");
  if (status == 200 && (answer.first != 0 || answer.length != size || !contentRange.empty())) std::abort();
  if (status == 206) {
    if (request.method != "GET" || answer.length == 0 || answer.first >= size || answer.length > size - answer.first) {
      std::abort();
    }
    std::string expected = "bytes " + std::to_string(answer.first) + "-" +
                           std::to_string(answer.first + answer.length - 1) + "/" + std::to_string(size);
    if (contentRange != expected) std::abort();
  }
  if (status == 416 && (request.method != "GET" || contentRange != "bytes */" + std::to_string(size))) std::abort();
}

// The Range reader alone, against sizes at the edges.
void CheckRange(const std::string& header) {
  for (uint64_t size : {uint64_t{0}, uint64_t{1}, uint64_t{1000}, std::numeric_limits<uint64_t>::max()}) {
    ByteRange range = ByteRange::Read(header, size);
    if (range.kind == ByteRange::Kind::Part &&
        (range.length == 0 || range.first >= size || range.length > size - range.first)) {
      std::abort();
    }
  }
}

// A date that reads writes back as the same moment.
void CheckDate(const std::string& text) {
  std::optional<std::time_t> date = Host::HttpDate::Parse(text);
  if (date && Host::HttpDate::Parse(Host::HttpDate::Format(*date)) != date) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Quiet();
  const Folder& folder = ServedFolder();
  std::vector<std::string> lines = Lines(Fuzz::Text(data, size));
  StaticRequest request{lines[0] == "HEAD" ? "HEAD" : "GET", lines[1], lines[2], lines[3], lines[4], lines[5]};
  CheckRange(request.range);
  CheckDate(request.ifModifiedSince);
  CheckDate(request.ifRange);

  // The file's own validators first, as a client that asked before holds them.
  const StaticRequest plainRequest{"GET", request.path, "", "", "", ""};
  StaticAnswer plain = StaticAnswer::Decide(folder.root, plainRequest);
  Check(folder, plainRequest, plain);
  for (std::string* value : {&request.ifRange, &request.ifNoneMatch, &request.ifModifiedSince}) {
    Substitute(*value, "@etag", plain.Header("ETag"));
    Substitute(*value, "@date", plain.Header("Last-Modified"));
  }
  Check(folder, request, StaticAnswer::Decide(folder.root, request));
  return 0;
}
