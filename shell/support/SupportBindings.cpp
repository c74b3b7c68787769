#include "shell/support/SupportBindings.h"

#include "engine/script/ClassBuilder.h"
#include "shell/support/AssetUpdate.h"

namespace Vestan::Support {

void SupportBindings::Install(Engine::ScriptDomain& domain) {
  using Text = std::optional<std::string>;
  Engine::ClassBuilder<AssetUpdate>(domain, "Vestan.Support.AssetUpdate")
      .Base<Engine::Behaviour>()
      .Fields()
      .Method("DownloadAndSave", [](AssetUpdate& self, const Text& url, const Text& filename, int32_t size,
                                    const Text& sign) { self.DownloadAndSave(url, filename, size, sign); })
      .Method("DownloadAndSave", [](AssetUpdate& self, const Text& url, const Text& filename, int32_t size,
                                    const Text& sign, const Text& sha256) {
        self.DownloadAndSave(url, filename, size, sign, sha256);
      })
      .Property("DownloadSize", [](const AssetUpdate& self) { return self.DownloadSize(); })
      .Property("DownloadSpeed", [](AssetUpdate& self) { return self.DownloadSpeed(); });
}

}  // namespace Vestan::Support
