/*
 * Opens the download, language and audio components to scripts, and ends by installing the
 * presentation helpers into the same domain. Most bindings forward straight to the component. Two
 * add a step of their own: downloads have their address and file name checked before AssetUpdate
 * sees them, and language tables are wrapped by Charged so that their size is accounted for while
 * the script holds them.
 */
#include "shell/support/SupportBindings.h"

#include <memory>

#include "engine/core/HeldBytes.h"
#include "engine/platform/ContentFiles.h"
#include "engine/script/ChargedHandle.h"
#include "engine/script/ClassBuilder.h"
#include "shell/core/AssetCollection.h"
#include "shell/support/AssetUpdate.h"
#include "shell/support/AudioPlayer.h"
#include "shell/support/I18N.h"
#include "shell/support/I18NLoader.h"
#include "shell/support/PresentationBindings.h"

namespace Vestan::Support {

namespace {
// A download the script asks for reads its address and writes the file pair (the pack and its
// ".des") into the data folder, by the rule for script file names.
void CheckDownload(const std::optional<std::string>& url, const std::optional<std::string>& filename) {
  // A missing or empty argument is passed over here and left for DownloadAndSave to deal with. The
  // results of the checks are not used, so a refusal can stop the download only by throwing. Both
  // files of the pair are checked because the second name is the first with DesExt appended:
  // "a.pack" is tested as itself and again with the extension.
  if (url && !url->empty()) {
    Engine::ContentFiles::ReadAddress(*url);
    Engine::ContentFiles::ReadAddress(*url + Core::AssetCollection::DesExt);
  }
  if (filename && !filename->empty()) {
    Engine::ContentFiles::ForWrite(*filename);
    Engine::ContentFiles::ForWrite(*filename + Core::AssetCollection::DesExt);
  }
}

// Each table the script holds is a copy of its own.
std::shared_ptr<I18NLoader> Charged(std::shared_ptr<I18NLoader> table) {
  // The size is worked out in a statement of its own because the next one moves table away. It
  // adds the object itself to what its name and its entries hold, and it is taken once, at the
  // moment the table is wrapped.
  size_t bytes = sizeof(I18NLoader) + Engine::HeldBytes<std::string>::Of(table->name()) +
                 Engine::HeldBytes<I18NLoader::Table>::Of(table->data());
  return Engine::ChargedHandle::Make(std::move(table), bytes, "a language table");
}
}  // namespace

void SupportBindings::Install(Engine::ScriptDomain& domain) {
  using Text = std::optional<std::string>;
  Engine::ClassBuilder<AssetUpdate>(domain, "Vestan.Support.AssetUpdate")
      .Base<Engine::Behaviour>()
      .Fields()
      .StaticField("defaultMaxConcurrentDownloads", &AssetUpdate::defaultMaxConcurrentDownloads)
      .Method("DownloadAndSave",
              [](AssetUpdate& self, const Text& url, const Text& filename, int32_t size, const Text& sign) {
                // The check has to come first: once DownloadAndSave is entered, nothing in this
                // binding stands between the script's strings and the download.
                CheckDownload(url, filename);
                self.DownloadAndSave(url, filename, size, sign);
              })
      .Method("DownloadAndSave",
              [](AssetUpdate& self, const Text& url, const Text& filename, int32_t size, const Text& sign,
                 const Text& sha256) {
                CheckDownload(url, filename);
                self.DownloadAndSave(url, filename, size, sign, sha256);
              })
      .Property("DownloadSize", [](const AssetUpdate& self) { return self.DownloadSize(); })
      .Property("DownloadSpeed", [](AssetUpdate& self) { return self.DownloadSpeed(); });

  // A table crosses as a shared handle: the script keeps the one it loaded without copying it.
  using TableHandle = std::shared_ptr<I18NLoader>;
  using Args = std::optional<std::vector<std::string>>;
  // The bound type is the shared pointer and not I18NLoader itself, so the methods receive the
  // handle and reach the table through it.
  Engine::ClassBuilder<TableHandle>(domain, "Vestan.Support.I18NLoader")
      .Constructor([](const std::string& name) { return Charged(std::make_shared<I18NLoader>(name)); })
      .StaticMethod("Get",
                    [](const std::string& dir, const Text& lang, const std::string& filename) {
                      // Get's result is moved into a shared object of its own, so that it can be
                      // charged and held in the same way as a table made by the constructor.
                      return Charged(std::make_shared<I18NLoader>(I18NLoader::Get(dir, lang, filename)));
                    })
      .Method("Load", [](const TableHandle& t, const std::string& key) { return t->Load(key); })
      .Method("Load",
              [](const TableHandle& t, const std::string& key, const Args& args) { return t->Load(key, args); });

  // A null language is passed to SetLanguage as an empty string, so the setter accepts null
  // without failing. defaultLanguage has no setter and is read-only for the script.
  Engine::ClassBuilder<I18N>(domain, "Vestan.Support.I18N")
      .Base<Engine::Behaviour>()
      .Fields()
      .StaticProperty("defaultLanguage", [] { return std::string(I18N::defaultLanguage); })
      .StaticProperty(
          "Language", [] { return I18N::Language(); },
          [](const Text& value) { I18N::SetLanguage(value.value_or("")); });

  // The clip crosses as an owning handle; the player keeps the clip it was given.
  using Clip = std::shared_ptr<Engine::AudioClip>;
  // Each Play lambda picks one overload by its argument count, which a bare member pointer could
  // not do.
  Engine::ClassBuilder<AudioPlayer>(domain, "Vestan.Support.AudioPlayer")
      .Base<Engine::Behaviour>()
      .Fields()
      .Method("Play", [](AudioPlayer& p) { p.Play(); })
      .Method("Play", [](AudioPlayer& p, const Clip& clip) { p.Play(clip); })
      .Method("Play", [](AudioPlayer& p, const Clip& clip, float volume) { p.Play(clip, volume); })
      .Method("Stop", &AudioPlayer::Stop);

  PresentationBindings::Install(domain);
}

}  // namespace Vestan::Support
