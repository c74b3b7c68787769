/*
 * Walks a folder tree and deletes what unfinished downloads and saves left behind, returning the
 * files removed and their bytes. A file goes if its name has a temporary form, or if it is half of
 * a partial and tag pair whose other half is gone.
 */
#include "shell/support/DownloadDebris.h"

#include <filesystem>
#include <regex>

#include "engine/core/Log.h"
#include "shell/support/AssetUpdate.h"

namespace Vestan::Support {

namespace fs = std::filesystem;
using Engine::Log;

bool DownloadDebris::IsTemporaryName(const std::string& filename) {
  // <name>.<pid>-<n>.download, its transfer's <...>.<n>.part, and a save's <name>.<pid>-<n>.tmp.
  static const std::regex pattern(R"(.+\.[0-9]+-[0-9]+\.(download(\.[0-9]+\.part)?|tmp))");
  // The whole name must match: "a.pak.120-3.download.1.part" does, "a.pak.download" does not.
  return std::regex_match(filename, pattern);
}

DownloadDebris::Cleaned DownloadDebris::Clean(const std::string& folder) {
  const std::string partial = AssetUpdate::kPartialSuffix;
  const std::string tag = partial + AssetUpdate::kTagSuffix;
  Cleaned cleaned;
  std::error_code ec;
  // An error opening or advancing ends the walk, and what was counted so far is still returned.
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code statusError;
    // The link itself is examined, not its target, so symbolic links are skipped.
    if (!fs::is_regular_file(it->symlink_status(statusError))) continue;
    const fs::path path = it->path();
    const std::string name = path.filename().string();
    bool debris = IsTemporaryName(name);
    // A partial file goes with its note: one without the other can never be continued.
    if (!debris && name.size() > partial.size() && name.ends_with(partial)) {
      debris = !fs::exists(path.string() + AssetUpdate::kTagSuffix, statusError);
    } else if (!debris && name.size() > tag.size() && name.ends_with(tag)) {
      std::string file = path.string();
      // Dropping the last suffix names the partner: "a.partial.tag" looks for "a.partial".
      debris = !fs::exists(file.substr(0, file.size() - std::string(AssetUpdate::kTagSuffix).size()), statusError);
    }
    if (!debris) continue;
    // Read before removal, while the file still exists; an unreadable size counts as 0 bytes.
    uint64_t size = fs::file_size(path, statusError);
    if (statusError) size = 0;
    std::error_code removeError;
    // A file already gone returns false without an error, so it is neither counted nor warned
    // about.
    if (fs::remove(path, removeError)) {
      Log::Info("Delete:" + path.string());
      ++cleaned.files;
      cleaned.bytes += size;
    } else if (removeError) {
      Log::WarningFormat("cannot delete {0}: {1}", path.string(), removeError.message());
    }
  }
  if (cleaned.files > 0) {
    Log::InfoFormat("[AssetUpdate] removed {0} unfinished files, {1} bytes reclaimed", cleaned.files, cleaned.bytes);
  }
  return cleaned;
}

}  // namespace Vestan::Support
