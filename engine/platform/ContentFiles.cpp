/*
 * Turns names and addresses given by content into paths or web addresses that may be used, or
 * throws FileAccessError. File names pass through Checked, Resolved and Below in that order, so
 * the decision rests on the resolved path and not on the text. ReadAddress sorts an address by its
 * prefix and hands files to ForRead, while ForWrite and WebAddress apply the narrower rules for
 * writing and sending. No file is opened here, so callers should open the returned path and not
 * the name they passed in.
 */
#include "engine/platform/ContentFiles.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"

namespace Engine {

namespace fs = std::filesystem;

namespace {

// Symbolic links and ".." resolved as far as the path exists; empty when it cannot be.
fs::path Resolved(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(path, ec);
  return ec ? fs::path() : resolved;
}

// Strictly below the folder (the folder itself is no file).
bool Below(const fs::path& path, const fs::path& folder) {
  if (folder.empty()) return false;
  fs::path root = Resolved(folder);
  if (root.empty()) return false;
  auto rootEnd = root.end();
  // "/a/b/" iterates with an empty last part; it stands for no folder of its own.
  if (root.has_relative_path() && !root.has_filename()) --rootEnd;
  // Compares whole parts, not characters. With root /a/b, the path /a/b/c.txt stops at c.txt and
  // passes, /a/bc differs at its last part and fails, and /a/b itself has no part left and fails.
  auto [r, p] = std::mismatch(root.begin(), rootEnd, path.begin(), path.end());
  return r == rootEnd && p != path.end() && !p->empty();
}

[[noreturn]] void Refuse(std::string_view name, const char* rule) {
  // The same text whatever is there, so a refusal tells nothing about the disk.
  throw FileAccessError("refused the file name \"" + Log::Cut(name, 256) + "\": " + rule);
}

constexpr const char* kReadRule = "the script reads files only inside the data folder or the shipped folder";
constexpr const char* kWriteRule = "the script writes files only inside the data folder";

fs::path Checked(std::string_view name, const char* rule) {
  // An embedded NUL would end the name early in system calls that take C strings, so the file used
  // could differ from the one checked.
  if (name.empty() || name.find('\0') != std::string_view::npos) Refuse(name, rule);
  return fs::path(std::string(name));
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

bool HasScheme(std::string_view text) {
  size_t colon = text.find("://");
  if (colon == std::string_view::npos || colon == 0) return false;
  return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

std::string PercentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a complete escape is decoded: %41 becomes A, while %zz or a %4 at the end stays as
    // written.
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::string ContentFiles::ForRead(std::string_view name) {
  return ForRead(name, {Paths::dataFolder(), Paths::shippedFolder()});
}

std::string ContentFiles::ForRead(std::string_view name, const std::vector<fs::path>& folders) {
  fs::path given = Checked(name, kReadRule);
  std::vector<fs::path> candidates;
  if (given.is_absolute()) {
    candidates.push_back(given);
  } else {
    for (const fs::path& folder : folders)
      if (!folder.empty()) candidates.push_back(folder / given);
  }
  // The first candidate that passed the check but does not exist; it is the answer when no
  // candidate exists.
  fs::path first;
  for (const fs::path& candidate : candidates) {
    // A name that leads out of a folder (by "..", or a link that is there) is refused, not
    // looked for in the next folder.
    fs::path path = Resolved(candidate);
    if (path.empty() ||
        std::none_of(folders.begin(), folders.end(), [&](const fs::path& folder) { return Below(path, folder); }))
      Refuse(name, kReadRule);
    std::error_code ec;
    if (fs::exists(path, ec)) return path.string();
    if (first.empty()) first = path;
  }
  if (first.empty()) Refuse(name, kReadRule);  // no folder to look in
  return first.string();
}

std::string ContentFiles::ForWrite(std::string_view name) {
  fs::path given = Checked(name, kWriteRule);
  const fs::path& data = Paths::dataFolder();
  fs::path path = Resolved(given.is_absolute() ? given : data / given);
  // With no data folder set, Below gets an empty folder and returns false, so the name is refused.
  if (path.empty() || !Below(path, data)) Refuse(name, kWriteRule);
  return path.string();
}

std::string ContentFiles::DataSubfolder(std::string_view name) {
  fs::path given = Checked(name, kWriteRule);
  if (given.is_absolute()) Refuse(name, kWriteRule);
  // Called for its check alone: it throws for a name such as ../x, and the path it returns is
  // dropped.
  ForWrite(name);
  return std::string(name);
}

bool ContentFiles::IsWebAddress(std::string_view address) {
  return StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://");
}

std::string ContentFiles::ReadAddress(std::string_view address) {
  if (IsWebAddress(address)) return std::string(address);
  if (StartsWithNoCase(address, "file://")) {
    std::string_view rest = address.substr(7);
    // Removes the nine letters of localhost and keeps the slash, so localhost/a becomes /a.
    // Another host name leaves no leading slash and is refused below.
    if (StartsWithNoCase(rest, "localhost/")) rest.remove_prefix(9);
    if (!rest.starts_with('/')) Refuse(address, kReadRule);
    // Decoded before the check, so %2e%2e is judged as a parent folder and %00 is refused as a
    // NUL.
    return ForRead(PercentDecoded(rest));
  }
  if (HasScheme(address))
    throw FileAccessError("refused the address \"" + Log::Cut(address, 256) +
                          "\": the script reads web addresses (http, https) and files of the content folders only");
  return ForRead(address);
}

std::string ContentFiles::WebAddress(std::string_view address) {
  if (!IsWebAddress(address))
    throw FileAccessError("refused the address \"" + Log::Cut(address, 256) +
                          "\": the script sends data to web addresses (http, https) only");
  return std::string(address);
}

}  // namespace Engine
