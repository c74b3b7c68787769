#pragma once

#include <filesystem>

namespace Engine {

// Where the app's files live, set by the host at start:
//   <shipped>/       content packaged with the app, read only
//   <home>/          the app home (preferences, device identifier)
//   <home>/data/     the data folder (installed packs, downloads; its top level may be emptied)
// Paths are absolute and empty until set.
class Paths {
 public:
  static const std::filesystem::path& shippedFolder();
  static const std::filesystem::path& home();
  static const std::filesystem::path& dataFolder();

  static void SetShippedFolder(const std::filesystem::path& folder);
  // Makes the home and its data folder when missing; throws IOError when that fails.
  static void SetHome(const std::filesystem::path& folder);
};

}  // namespace Engine
