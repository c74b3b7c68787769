/*
 * Holds the app's folders in one static state that the setters fill and the getters read by
 * reference. Both setters bring a folder to one absolute, normalized spelling before storing it.
 * The state also registers a reset that empties the paths again.
 */
#include "engine/platform/Paths.h"

#include <system_error>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"

namespace Engine {

namespace {
struct PathsState {
  std::filesystem::path shipped;
  std::filesystem::path home;
  std::filesystem::path data;
};
PathsState& State() {
  static PathsState state;
  static bool registered = ResetRegistry::Add("Paths", [] { State() = PathsState{}; });
  (void)registered;
  return state;
}
std::filesystem::path Absolute(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  // Normalizing keeps a trailing slash, so "/a/b/" has no file name and its parent "/a/b" is
  // taken; "/" has no relative part and stays.
  auto path = std::filesystem::absolute(folder).lexically_normal();
  // "/a/b/" and "/a/b" are the same folder; keep one spelling.
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path;
}
}  // namespace

const std::filesystem::path& Paths::shippedFolder() { return State().shipped; }
const std::filesystem::path& Paths::home() { return State().home; }
const std::filesystem::path& Paths::dataFolder() { return State().data; }

void Paths::SetShippedFolder(const std::filesystem::path& folder) { State().shipped = Absolute(folder); }

void Paths::SetHome(const std::filesystem::path& folder) {
  auto home = Absolute(folder);
  auto data = home.empty() ? std::filesystem::path() : home / "data";
  // Making the data folder makes the home above it too. The state changes only afterwards, so a
  // throw leaves the earlier paths in place.
  if (!home.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(data, ec);
    if (ec || !std::filesystem::is_directory(data))
      throw IOError(
          Log::Format("cannot make the data folder {0}: {1}", data.string(), ec ? ec.message() : "not a folder"));
  }
  auto& state = State();
  state.home = std::move(home);
  state.data = std::move(data);
}

}  // namespace Engine
