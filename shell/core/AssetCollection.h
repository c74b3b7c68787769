#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/core/Ref.h"
#include "shell/core/AssetDescribe.h"
#include "shell/core/BundleKeyIndex.h"

namespace Vestan::Core {

// The pack index: which pack file serves each bundle, and at which offset. Built from the
// description files of the packs listed at start-up; bundles are opened in place inside their
// pack, never copied out.
class AssetCollection {
 public:
  // Appended to a pack file path to name its description file.
  static inline const std::string DesExt = ".des";

  AssetCollection() = default;

  // Pack file path (as listed) to its description.
  std::unordered_map<std::string, std::shared_ptr<AssetDescribe>> files;
  // Bundle key to the description of the pack that serves it.
  BundleKeyIndex describes;

  // The number of distinct bundle keys served.
  int Count() const { return static_cast<int>(describes.size()); }

  // Registers the description of every pack in list order (a later pack takes over the keys it
  // lists), then calls success. A missing or unreadable description file, or one whose text
  // cannot be parsed, is logged and skipped; a description file that is empty, truncated or has
  // an entry without a key throws DescriptionFileError and success is not called.
  void Startup(const std::vector<std::string>& packFiles, const std::function<void()>& success = nullptr);

  // Told the pack file path (as listed) when one of its bundles does not match its description
  // entry's digest, so the update flow can fetch the pack again.
  std::function<void(const std::string& packFile)> onDamaged;

  // Opens the bundle of that exact (case-sensitive) key from its pack; none when the key is not
  // indexed or the engine cannot open the bundle. A bundle whose description entry carries a
  // digest is checked against it, whole, on its first open of this start-up; a mismatch is
  // logged ("<pack> -> bundle <key> is damaged: ..."), reported to onDamaged and opens nothing.
  Engine::Ref<Engine::AssetBundle> Load(const std::string& assetName) const;

  // Reads, parses and registers the description of one pack.
  void RequestDescribeFile(const std::string& filename, int priority);

  // Unscrambles and parses the bytes of one description file (see DescriptionFileCodec). Text
  // that is blank or does not begin with "{" gives no entries silently; text the JSON hook
  // cannot parse gives no entries and an error line.
  static std::shared_ptr<AssetDescribe> Parser(const std::string& filename, const std::vector<uint8_t>& bytes);

 private:
  bool IsIntact(AssetDescribe& describe, const std::string& assetName, const AssetDescribeItems::Placement& item,
                uint64_t offset) const;
};

}  // namespace Vestan::Core
