#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/assets/AssetKind.h"

namespace Vestan::Pack {

// Which asset kind a source file becomes, by its extension, and whether its bytes look like
// that format (so a mislabelled file is caught when packing, not on a player's phone).
class SourceImporter {
 public:
  // The kind for a file name ("x.png"), none for an extension the packer does not know.
  static std::optional<Engine::AssetKind> KindOf(const std::string& fileName);
  // Throws PackError naming displayPath when the file cannot be read or is not of its format.
  // Returns the file's size, taken from the same open file; a file of at most keepLimit bytes
  // is also read whole into kept (when given), so it need not be opened again.
  static uint64_t CheckFormat(const std::filesystem::path& file, const std::string& displayPath, Engine::AssetKind kind,
                              std::optional<std::string>* kept = nullptr, uint64_t keepLimit = 0);
  // The extensions the packer knows, for error messages.
  static std::string KnownExtensions();
  // The extensions of one kind's sources ("`.png`, `.jpg`"), for the content reference.
  static std::string ExtensionsOf(Engine::AssetKind kind);
  // Whether the payload is a JSON document the packer reads (and rewrites references in).
  static bool IsDocument(Engine::AssetKind kind);
  static bool IsJsonText(const std::string& fileName);
};

}  // namespace Vestan::Pack
