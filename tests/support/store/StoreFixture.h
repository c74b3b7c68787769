#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/BundleWriter.h"
#include "engine/core/Log.h"
#include "tests/support/TempDir.h"

namespace Testing {

// One bundle to lay into a pack: its key in the description and its bytes.
struct PackBundle {
  std::string key;
  std::string bytes;
};

// A shipped folder and an app home in a temporary folder, the content store's settings for
// the "Android" platform, the JSON hooks installed and the log captured. Packs are written the
// way the packer lays them out (a prefix as long as the file key, bundles back to back, a
// scrambled description file beside the pack), so single cases can also be made broken.
class StoreTest : public testing::Test {
 protected:
  void SetUp() override;

  // A bundle of text assets, named as given (names are stored lower-case).
  static PackBundle TextBundle(const std::string& name, const std::vector<std::pair<std::string, std::string>>& assets);
  // The platform's manifest bundle listing the bundles and their direct dependencies.
  static PackBundle ManifestBundle(const std::vector<std::pair<std::string, std::vector<std::string>>>& bundles,
                                   const std::string& platform = "Android");

  // Writes the pack (below the data folder unless rel is absolute) and its description file
  // with a file key of keyLength bytes; returns the pack's path.
  std::string WritePack(const std::string& rel, const std::vector<PackBundle>& bundles, size_t keyLength = 16);
  // Writes a description file with the given index text, scrambled with a key of keyLength bytes.
  void WriteDescription(const std::string& packPath, const std::string& text, size_t keyLength = 16);
  void WriteRaw(const std::string& path, const std::string& bytes);

  // The text of a text asset, read from the bundle that the store opens for the name.
  static std::string TextOf(const std::string& bundleName, const std::string& assetName);

  std::string data() const;
  std::string shipped() const;

  TempDir dir_;
  Engine::ScopedLogCapture log_;
};

}  // namespace Testing
