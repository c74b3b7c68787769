#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/FolderFile.h"

namespace Host {

// What a GET or HEAD asks of a static file, as far as the answer depends on it. An empty
// header was not sent.
struct StaticRequest {
  std::string method;  // "GET" or "HEAD"
  std::string path;    // decoded
  std::string range;
  std::string ifRange;
  std::string ifNoneMatch;
  std::string ifModifiedSince;
};

// The answer to one request for a file below a folder, decided without a socket: the status,
// the headers and which bytes of the opened file the body carries. A file answer carries the
// validators a static server gives (a strong ETag, Last-Modified) and honours If-None-Match,
// If-Modified-Since (304), Range with If-Range (206; 416 past the end). Range is for GET only.
class StaticAnswer {
 public:
  static StaticAnswer Decide(const std::filesystem::path& root, const StaticRequest& request);

  // A file's validators: the ETag changes with its inode, modification time or size.
  static std::string ETag(const struct stat& status);
  static std::string LastModified(const struct stat& status);
  static std::string ContentType(const std::filesystem::path& file);

  // The value of a header of the answer ("" when it has none); names as written here.
  std::string Header(std::string_view name) const;

  int status = 404;
  std::vector<std::pair<std::string, std::string>> headers;
  FolderFile file;     // open for 200 and 206 (and 304, 416: the file they speak of)
  uint64_t first = 0;  // the body (200, 206): bytes [first, first + length) of the file
  uint64_t length = 0;

 private:
  // True when the conditions say the client's copy is current.
  static bool NotModified(const StaticRequest& request, const std::string& etag, const struct stat& status);
  // True when Range applies: no If-Range, or one naming the file as it is.
  static bool RangeHolds(const StaticRequest& request, const std::string& etag, const struct stat& status);
};

}  // namespace Host
