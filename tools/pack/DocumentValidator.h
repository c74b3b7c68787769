#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vestan::Pack {

class ContentCatalog;

// Checks the scenes (Shipped/scenes/<name>.json) and templates (.prefab) of a content folder as
// the host reads them, against the component types the game registers, so a mistake in one stops
// the pack instead of the game. The types live in the engine and shell libraries, which would load
// video, GL and Lua at each start of the packer: the packer loads them from the checker module
// instead, and only when the content has a document.
class DocumentValidator {
 public:
  // The host's message for a document's first fault ("document '<name>': <place>: <what>"), or none.
  using Check =
      std::function<std::optional<std::string>(std::string_view text, const std::string& name, bool isTemplate)>;

  // Against the types this process registered (a host or a test that links them).
  static Check InProcess();
  // Through the checker module beside the program (else the build's own), loaded on the first call.
  static Check Module();

  // Throws PackError with the host's message. The scenes' {"asset"} names are checked like the
  // templates' (ContentCatalog::Resolve); the scenes are shipped as written.
  static void CheckContent(const ContentCatalog& catalog, const std::filesystem::path& shippedFolder,
                           const std::vector<std::string>& shippedFiles, const Check& check);

  // The checker module's file name and its one entry point:
  //   const char* vestan_check_document(const char* text, size_t size, const char* name, int isTemplate)
  // gives none for a sound document, else the message (valid until the next call on the thread).
  static constexpr const char* kModuleFile = "vestan-document-check.so";
  static constexpr const char* kEntryPoint = "vestan_check_document";
};

}  // namespace Vestan::Pack
