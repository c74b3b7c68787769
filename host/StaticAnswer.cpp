/*
 * Works out the whole answer to a static file request before anything is sent. Decide opens the
 * file, builds its validators, tests the client's conditions against them, and only then looks at
 * the range. The order matters: a client whose copy is current gets 304 even if it also asked for
 * a range. The body is described only by the open file, an offset and a length, which the caller
 * reads from.
 */
#include "host/StaticAnswer.h"

#include <cinttypes>
#include <cstdio>
#include <optional>

#include "host/ByteRange.h"
#include "host/HttpDate.h"

namespace Host {

namespace fs = std::filesystem;

namespace {

// True when a list of entity tags ("*" or tags, weak or strong) names the tag; tags compare
// weakly, as If-None-Match wants. A list that cannot be read names nothing.
bool ListNames(std::string_view list, std::string_view etag) {
  // Never passes list.size(), so the substr calls below cannot throw; at the end they give an
  // empty view.
  size_t i = 0;
  auto skip = [&] {
    while (i < list.size() && (list[i] == ' ' || list[i] == '\t' || list[i] == ',')) ++i;
  };
  skip();
  if (list.substr(i, 1) == "*") return true;
  while (skip(), i < list.size()) {
    // Dropping the weak mark makes the comparison weak: W/"a" in the list matches the tag "a".
    if (list.substr(i, 2) == "W/") i += 2;
    if (i >= list.size() || list[i] != '"') return false;
    // The closing quote ends a tag, not a comma, so a tag may contain commas.
    size_t close = list.find('"', i + 1);
    if (close == std::string_view::npos) return false;
    // Both sides include their quotes.
    if (list.substr(i, close - i + 1) == etag) return true;
    i = close + 1;
  }
  return false;
}

}  // namespace

// Joins inode, seconds, nanoseconds and size in hex, quotes included: inode 255, time 16.0 and
// size 10 give "ff-10.0-a".
std::string StaticAnswer::ETag(const struct stat& status) {
  // The longest text is four numbers of 16 digits, five marks and the terminator, 70 bytes in all.
  char text[96];
  std::snprintf(text, sizeof text, "\"%" PRIx64 "-%" PRIx64 ".%" PRIx64 "-%" PRIx64 "\"",
                static_cast<uint64_t>(status.st_ino), static_cast<uint64_t>(status.st_mtim.tv_sec),
                static_cast<uint64_t>(status.st_mtim.tv_nsec), static_cast<uint64_t>(status.st_size));
  return text;
}

std::string StaticAnswer::LastModified(const struct stat& status) { return HttpDate::Format(status.st_mtim.tv_sec); }

std::string StaticAnswer::ContentType(const fs::path& file) {
  // The comparison is case-sensitive, so ".PNG" gets the general binary type.
  std::string ext = file.extension().string();
  if (ext == ".txt" || ext == ".des") return "text/plain; charset=utf-8";
  if (ext == ".json") return "application/json";
  if (ext == ".html") return "text/html; charset=utf-8";
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  return "application/octet-stream";
}

std::string StaticAnswer::Header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (key == name) return value;
  return {};
}

bool StaticAnswer::NotModified(const StaticRequest& request, const std::string& etag, const struct stat& status) {
  // If-None-Match, when sent, decides alone.
  if (!request.ifNoneMatch.empty()) return ListNames(request.ifNoneMatch, etag);
  // Without a condition, or with a date that cannot be parsed, the file is sent as if nothing had
  // been asked.
  if (request.ifModifiedSince.empty()) return false;
  std::optional<std::time_t> since = HttpDate::Parse(request.ifModifiedSince);
  // HTTP dates carry whole seconds, so the nanoseconds stay out of the comparison.
  return since && status.st_mtim.tv_sec <= *since;
}

// False does not fail the request: Decide then leaves the Range header unread, so a client
// resuming an outdated copy is not given a piece of the newer file.
bool StaticAnswer::RangeHolds(const StaticRequest& request, const std::string& etag, const struct stat& status) {
  if (request.ifRange.empty()) return true;
  // A strong tag must be the file's own; a weak one never holds. Else it is a date, which must
  // be the file's modification time.
  if (request.ifRange.front() == '"' || request.ifRange.rfind("W/", 0) == 0) return request.ifRange == etag;
  std::optional<std::time_t> date = HttpDate::Parse(request.ifRange);
  return date && *date == status.st_mtim.tv_sec;
}

StaticAnswer StaticAnswer::Decide(const fs::path& root, const StaticRequest& request) {
  StaticAnswer answer;
  answer.file = FolderFile::Open(root, request.path);
  if (answer.file.outcome() != FolderFile::Outcome::Opened) {
    answer.status = answer.file.outcome() == FolderFile::Outcome::Outside ? 403 : 404;
    return answer;
  }
  // A reference into answer.file, so the file must stay in place while it is used.
  const struct stat& status = answer.file.status();
  const auto size = static_cast<uint64_t>(status.st_size);
  const std::string etag = ETag(status);
  // Set before the 304 check, so a 304 and a 416 carry the validators too.
  answer.headers = {{"ETag", etag}, {"Last-Modified", LastModified(status)}};
  if (NotModified(request, etag, status)) {
    answer.status = 304;
    return answer;
  }
  answer.headers.emplace_back("Accept-Ranges", "bytes");
  ByteRange range;
  if (request.method == "GET" && !request.range.empty() && RangeHolds(request, etag, status)) {
    range = ByteRange::Read(request.range, size);
  }
  switch (range.kind) {
    case ByteRange::Kind::Whole:
      answer.status = 200;
      answer.length = size;
      break;
    case ByteRange::Kind::Part:
      answer.status = 206;
      answer.first = range.first;
      answer.length = range.length;
      // The last position is inclusive: 50 bytes from 100 in a file of 1000 read "bytes
      // 100-149/1000".
      answer.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                       std::to_string(range.first + range.length - 1) + "/" +
                                                       std::to_string(size));
      break;
    case ByteRange::Kind::Unsatisfiable:
      answer.status = 416;
      // Tells the client the real size; length stays 0.
      answer.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
      break;
  }
  return answer;
}

}  // namespace Host
