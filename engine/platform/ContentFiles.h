#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Error.h"

namespace Engine {

// A file name or address from untrusted content that leads outside the folders it may use.
class FileAccessError : public Error {
 public:
  using Error::Error;
};

// The one rule for file names that come from the game script (or other downloaded content):
// reads stay inside the data folder or the shipped folder, writes inside the data folder.
// Symbolic links and ".." are resolved before deciding. A refused name throws FileAccessError
// with the same text whether or not anything exists there, and nothing is read or written.
class ContentFiles {
 public:
  // The absolute path to read for the name: an absolute name as it resolves; a relative name in
  // the data folder when it exists there, else in the shipped folder when it exists there, else
  // (for the reader to report missing) in the data folder.
  static std::string ForRead(std::string_view name);
  // The same inside the given folders, in that order (the content store keeps its own).
  static std::string ForRead(std::string_view name, const std::vector<std::filesystem::path>& folders);
  // The absolute path to write for the name: inside the data folder (a relative name is taken
  // in it).
  static std::string ForWrite(std::string_view name);
  // A relative folder name inside the data folder ("WebCache"): returns it unchanged.
  static std::string DataSubfolder(std::string_view name);

  // The address of a request that only reads: a web address ("http://", "https://") as it
  // is; a "file://" address or a plain path as the path ForRead gives. Other schemes throw.
  static std::string ReadAddress(std::string_view address);
  // The address of a request that sends data: web addresses only.
  static std::string WebAddress(std::string_view address);
  static bool IsWebAddress(std::string_view address);
};

}  // namespace Engine
