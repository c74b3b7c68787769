/*
 * Turns the files below Assets/ into a list of assets with a bundle, a payload and checked
 * references each. Scan builds that list and the name index in step, then runs two passes over it:
 * documents first, then fonts, because the font subset is taken from the document payloads the
 * first pass stores. A problem in the content ends the scan with a PackError; a reference outside
 * Assets/ just gives a warning. The queries that follow read the finished list and hand out
 * pointers into it, so the list must not change while such pointers are in use.
 */
#include "tools/pack/ContentCatalog.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetName.h"
#include "engine/assets/Font.h"
#include "engine/core/Log.h"
#include "tools/pack/ContentCharacters.h"
#include "tools/pack/DocumentReferences.h"
#include "tools/pack/FontSettings.h"
#include "tools/pack/FontSubsetter.h"
#include "tools/pack/PackError.h"
#include "tools/pack/SourceImporter.h"

namespace Vestan::Pack {

namespace fs = std::filesystem;
using Engine::AssetKind;
using Engine::AssetName;

namespace {

// An empty file gives an empty string: copying no characters sets the fail bit of the
// stringstream, which is not tested here.
std::string ReadFile(const fs::path& file, const std::string& displayPath) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw PackError(displayPath + ": cannot read the source file");
  std::stringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw PackError(displayPath + ": cannot read the source file");
  return bytes.str();
}

struct SourceEntry {
  std::string rel;   // "/"-separated, relative to Assets/
  std::string file;  // the walk's path, as text while the list is sorted
};

// Every file below Assets/, in byte order of its relative name. Names that start with "."
// (editor and system files) are left out, folders included.
std::vector<SourceEntry> ListSources(const fs::path& assetsDir) {
  std::vector<SourceEntry> out;
  std::error_code ec;
  fs::recursive_directory_iterator it(assetsDir, ec), end;
  if (ec) throw PackError(assetsDir.string() + ": cannot list the content folder: " + ec.message());
  // The walk's paths are assetsDir, "/" and the relative name: cut as text, not part by part
  // (and not resolved, which costs a system call per part).
  const size_t prefix = assetsDir.native().size() + 1;
  for (; it != end; it.increment(ec)) {
    if (ec) throw PackError(assetsDir.string() + ": cannot list the content folder: " + ec.message());
    const std::string& path = it->path().native();
    // A hidden folder must also be taken out of the walk; skipping just its own entry would still
    // list the files inside it, whose names need not start with a dot.
    if (path[path.rfind('/') + 1] == '.') {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    // With assetsDir "content/Assets" (14 characters) prefix is 15, so "content/Assets/App/a.png"
    // is stored as "App/a.png".
    if (it->is_regular_file()) out.push_back({path.substr(prefix), path});
  }
  // A directory walk has no specified order. Sorting fixes the order in which assets enter the
  // catalog, and with it which of two clashing names an error reports first.
  std::sort(out.begin(), out.end(), [](const SourceEntry& a, const SourceEntry& b) { return a.rel < b.rel; });
  return out;
}

// The name must be longer than the extension, so a path that is nothing but the extension does not
// count as settings.
bool IsFontSettings(const std::string& rel) {
  const std::string lower = AssetName::Lower(rel);
  const std::string_view extension = FontSettings::kExtension;
  return lower.size() > extension.size() && lower.ends_with(extension);
}

// The files below a folder (none when there is no such folder); names that start with "." are
// left out.
std::vector<fs::path> ListFiles(const fs::path& folder) {
  // The test with an error code does not throw, so a missing folder ends in an empty list; a
  // folder that exists but cannot be opened throws PackError.
  std::vector<fs::path> out;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return out;
  for (fs::recursive_directory_iterator it(folder, ec), end; it != end; it.increment(ec)) {
    if (ec) throw PackError(folder.string() + ": cannot list the folder: " + ec.message());
    if (it->path().filename().string().starts_with(".")) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

void AddJsonCharacters(ContentCharacters& characters, const std::string& text) {
  const auto document = nlohmann::ordered_json::parse(text, nullptr, false);
  if (!document.is_discarded()) characters.AddJson(document);
}

// The scan adds assets in the order of their source names, which their lower-case names mostly
// keep: a check in one pass spares the sort.
void SortByName(std::vector<const CatalogAsset*>& assets) {
  auto byName = [](const CatalogAsset* a, const CatalogAsset* b) { return a->name < b->name; };
  if (!std::is_sorted(assets.begin(), assets.end(), byName)) std::sort(assets.begin(), assets.end(), byName);
}

}  // namespace

// Tries the file's own bundle name first and then drops one trailing part at a time, so the
// nearest enclosing bundle wins. From "/app/arts/ui" it tries "/app/arts" and then "/app"; when
// "/app" is no bundle either, the remaining slash is at 0 and the result is none.
std::optional<std::string> ContentCatalog::ResolveBundle(const std::string& relativePath,
                                                         const std::set<std::string>& bundleNames) {
  std::string name = PackConfig::BundleNameOfFile(relativePath);
  while (!bundleNames.count(name)) {
    auto slash = name.rfind('/');
    if (slash == std::string::npos || slash == 0) return std::nullopt;
    name.erase(slash);
  }
  return name;
}

// Collects and checks the sources, then completes the payloads. An unknown extension or a name
// clash throws at once, while files without a bundle are gathered and reported together.
ContentCatalog ContentCatalog::Scan(const fs::path& contentDir, const PackConfig& config) {
  const fs::path assetsDir = contentDir / "Assets";
  if (!fs::is_directory(assetsDir)) throw PackError(assetsDir.string() + ": the content folder has no Assets folder");
  std::set<std::string> bundleNames;
  for (const auto& b : config.bundles) bundleNames.insert(b.name);

  ContentCatalog catalog;
  std::vector<std::string> homeless;
  auto add = [&](CatalogAsset asset) {
    // The index stored for a name is the position the push_back below will fill. This holds as
    // long as assets_ is only appended to; sorting it or erasing from it would make byName_ point
    // at other assets.
    auto [it, fresh] = catalog.byName_.emplace(asset.name, catalog.assets_.size());
    if (!fresh)
      throw PackError(asset.displayPath + " and " + catalog.assets_[it->second].displayPath +
                      " have the same asset name \"" + asset.name + "\" (names are compared in lower case)");
    catalog.assets_.push_back(std::move(asset));
  };
  // A file is kept up to 64 KiB, until 64 MiB are held in all. The budget is tested before a file
  // is read, so the last file kept may carry the total past it; after that the limit is 0.
  constexpr uint64_t kKeepLimit = 64 << 10;
  constexpr uint64_t kKeptBudget = 64 << 20;
  uint64_t keptBytes = 0;
  std::map<std::string, SettingsFile> fontSettings;
  for (SourceEntry& source : ListSources(assetsDir)) {
    const std::string& rel = source.rel;
    std::string displayPath = "Assets/" + rel;
    if (IsFontSettings(rel)) {
      // The key is the path without its extension, in lower case: "Assets/App/Body.fontsettings"
      // is filed under "assets/app/body". PrepareFonts adds a font extension to it to find the
      // font. Settings files never become assets and need no bundle.
      const std::string stem = AssetName::Lower(displayPath.substr(0, displayPath.rfind('.')));
      fontSettings.emplace(stem, SettingsFile{fs::path(source.file), displayPath});
      continue;
    }
    auto kind = SourceImporter::KindOf(rel);
    if (!kind)
      throw PackError(displayPath + ": no importer for this extension (known: " + SourceImporter::KnownExtensions() +
                      ")");
    auto bundle = ResolveBundle(rel, bundleNames);
    if (!bundle) {
      // Collected instead of thrown, so that one run names the files together rather than one per
      // run.
      homeless.push_back(displayPath);
      continue;
    }
    fs::path file(std::move(source.file));
    // Small files are kept from this read, within a budget: one open per file, bounded memory.
    std::optional<std::string> bytes;
    uint64_t limit = keptBytes < kKeptBudget ? kKeepLimit : 0;
    uint64_t size = SourceImporter::CheckFormat(file, displayPath, *kind, &bytes, limit);
    if (bytes) keptBytes += bytes->size();
    if (*kind == AssetKind::Texture2D) {
      Engine::TextureSettings settings;
      // The bundle name was taken from this same config, which is why the result of FindBundle is
      // used without a test for null.
      settings.wrap = config.FindBundle(*bundle)->wrap;
      // The default is left unwritten, so such pictures pack to the same bytes as before.
      if (settings.wrap != Engine::TextureSettings{}.wrap) {
        // The encoded settings stand in front of the picture's bytes. Such a texture is held in
        // memory whatever its size, because its payload no longer equals the source file.
        bytes = settings.Encode() + (bytes ? *bytes : ReadFile(file, displayPath));
        keptBytes += bytes->size();
      }
    }
    add(CatalogAsset{
        AssetName::Lower(displayPath), displayPath, std::move(file), *kind, *bundle, std::move(bytes), {}, size});
  }
  if (!homeless.empty()) {
    std::string list;
    // At most ten paths are listed: with 12 homeless files the message shows ten and ends with
    // "... and 2 more".
    for (size_t i = 0; i < homeless.size() && i < 10; ++i) list += "\n  " + homeless[i];
    if (homeless.size() > 10) list += "\n  ... and " + std::to_string(homeless.size() - 10) + " more";
    throw PackError(std::to_string(homeless.size()) + (homeless.size() == 1 ? " asset is" : " assets are") +
                    " in no bundle; declare a bundle for one of the folders above each:" + list);
  }
  // Both passes look names up in the index, so they run after the last asset is added: a document
  // may refer to an asset that sorts after it. Documents come before fonts because the characters
  // are collected from the payloads.
  catalog.ReadDocuments();
  catalog.PrepareFonts(contentDir, fontSettings);
  return catalog;
}

// Parses each document and JSON text. A document gets a new payload with its references rewritten;
// a JSON text is parsed just to reject bad syntax and keeps its bytes.
void ContentCatalog::ReadDocuments() {
  for (auto& asset : assets_) {
    bool jsonText = asset.kind == AssetKind::Text && SourceImporter::IsJsonText(asset.displayPath);
    if (!SourceImporter::IsDocument(asset.kind) && !jsonText) continue;
    std::string text = asset.payload ? *asset.payload : ReadFile(asset.file, asset.displayPath);
    nlohmann::ordered_json document;
    try {
      document = nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::json::exception& e) {
      throw PackError(asset.displayPath + ": not valid JSON: " + e.what());
    }
    if (jsonText) continue;  // checked only; stored byte for byte
    DocumentReferences::Visit(asset.kind, document, asset.displayPath,
                              [&](std::string& reference, std::optional<AssetKind> expected, const std::string& where) {
                                const CatalogAsset* target = Resolve(reference, expected, asset.displayPath, where);
                                // The reference lies outside Assets/ and Resolve has already
                                // warned: it stays as written and is not recorded, so it makes no
                                // bundle dependency.
                                if (!target) return;
                                // Writes the catalog's own spelling into the document, so
                                // "Assets/App/Coin.png" is stored as "assets/app/coin.png".
                                // Resolve has checked that the asset exists.
                                reference = target->name;
                                asset.references.push_back(target->name);
                              });
    // Compact output without line breaks, with members in source order as ordered_json keeps them.
    // Sources that differ only in white space between tokens give the same payload.
    asset.payload = document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::strict);
  }
}

// Characters from every text and document of the content: the bundles' texts, templates and
// other documents, and the shipped folder's scenes and texts.
std::set<uint32_t> ContentCatalog::Characters(const fs::path& contentDir) const {
  ContentCharacters characters;
  for (const auto& asset : assets_) {
    // These kinds hold binary data, not text to display. Leaving fonts out also means the result
    // does not depend on which fonts already have their new payload.
    if (asset.kind == AssetKind::Font || asset.kind == AssetKind::Texture2D || asset.kind == AssetKind::AudioClip)
      continue;
    const std::string text = PayloadOf(asset);
    characters.AddText(text);
    // The raw text was added above, escapes unread; this adds the characters the JSON strings
    // stand for. The kinds left here other than Text are treated as JSON.
    if (asset.kind != AssetKind::Text || SourceImporter::IsJsonText(asset.displayPath))
      AddJsonCharacters(characters, text);
  }
  // Shipped files are not catalog assets, so they are read from disk here. Without a Shipped
  // folder the loop adds nothing.
  for (const fs::path& file : ListFiles(contentDir / "Shipped")) {
    const std::string extension = AssetName::Lower(file.extension().string());
    if (extension != ".json" && extension != ".txt") continue;
    const std::string text = ReadFile(file, file.string());
    characters.AddText(text);
    if (extension == ".json") AddJsonCharacters(characters, text);
  }
  return characters.characters();
}

// Each font's payload: subset to the content's characters unless its settings keep it whole,
// behind the names of its fallbacks (checked references).
void ContentCatalog::PrepareFonts(const fs::path& contentDir,
                                  const std::map<std::string, SettingsFile>& settingsFiles) {
  // Settings are matched to fonts first, so a settings file without a font stops the pack before a
  // font is subset.
  std::map<std::string, FontSettings> settingsByFont;
  for (const auto& [stem, file] : settingsFiles) {
    const CatalogAsset* font = nullptr;
    // Both extensions are tried and the later match stays: with Body.ttf and Body.otf side by
    // side, the settings go to the .otf.
    for (const char* extension : {".ttf", ".otf"})
      if (const CatalogAsset* a = Find(stem + extension); a && a->kind == AssetKind::Font) font = a;
    if (!font)
      throw PackError(file.displayPath + ": font settings for no font (put them beside Name.ttf as Name" +
                      FontSettings::kExtension + ")");
    settingsByFont.emplace(font->name, FontSettings::Load(file.path, file.displayPath));
  }
  // Filled when the first font to be subset needs it, then reused, since collecting it reads the
  // texts of the whole content. When no font is subset, it is never computed.
  std::optional<std::set<uint32_t>> contentCharacters;
  for (auto& asset : assets_) {
    if (asset.kind != AssetKind::Font) continue;
    auto found = settingsByFont.find(asset.name);
    const FontSettings settings = found == settingsByFont.end() ? FontSettings{} : found->second;
    std::vector<std::string> fallbacks;
    for (const std::string& reference : settings.fallbacks) {
      const std::string name = AssetName::Lower(reference);
      const CatalogAsset* target = Find(name);
      if (!target || target->kind != AssetKind::Font)
        throw PackError(asset.displayPath + ": the fallback \"" + reference + "\" is not a font of the content");
      // Find returns addresses inside assets_, so comparing pointers is enough to recognise the
      // font itself.
      if (target == &asset) throw PackError(asset.displayPath + ": a font cannot be its own fallback");
      fallbacks.push_back(name);
      // Recorded like a document's reference, so that Dependencies also sees a fallback that lives
      // in another bundle.
      asset.references.push_back(name);
    }
    std::string bytes = PayloadOf(asset);
    if (settings.subset) {
      if (!contentCharacters) contentCharacters = Characters(contentDir);
      // A copy for this font: its own extra characters must not reach the fonts that follow.
      std::set<uint32_t> characters = *contentCharacters;
      characters.insert(settings.characters.begin(), settings.characters.end());
      bytes = FontSubsetter::Subset(bytes, characters, asset.displayPath);
    }
    std::string error;
    // A view into bytes, which must stay unchanged until EncodePayload has run. The check comes
    // after subsetting, so it covers the font that is actually stored.
    const std::span<const uint8_t> font(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!Engine::Font::IsValidFont(font, error))
      throw PackError(asset.displayPath + (settings.subset ? ": the subset font is refused: " : ": ") + error);
    const std::vector<uint8_t> payload = Engine::Font::EncodePayload(font, fallbacks);
    // A font gets an encoded payload even when it is kept whole and has no fallbacks.
    asset.payload = std::string(payload.begin(), payload.end());
  }
}

// Compares in lower case, so "ASSETS/App/x.png" counts as below Assets/. A name with that prefix
// must exist, else this throws; without an expected kind any kind is accepted.
const CatalogAsset* ContentCatalog::Resolve(const std::string& reference, std::optional<AssetKind> expected,
                                            const std::string& displayPath, const std::string& where) const {
  std::string name = AssetName::Lower(reference);
  if (name.rfind("assets/", 0) != 0) {
    Engine::Log::WarningFormat("{0}: {1}: \"{2}\" is not a path below Assets/; left as written", displayPath, where,
                               reference);
    return nullptr;
  }
  const CatalogAsset* target = Find(name);
  if (!target)
    throw PackError(displayPath + ": " + where + ": refers to \"" + reference + "\", which is not in the content");
  if (expected && target->kind != *expected)
    throw PackError(displayPath + ": " + where + ": \"" + reference + "\" is a " +
                    std::string(Engine::AssetKindName(target->kind)) + ", not a " +
                    std::string(Engine::AssetKindName(*expected)));
  return target;
}

// The pointers stay valid while the catalog lives and its list is unchanged. An unknown bundle
// gives an empty list.
std::vector<const CatalogAsset*> ContentCatalog::AssetsOf(const std::string& bundle) const {
  std::vector<const CatalogAsset*> out;
  for (const auto& a : assets_)
    if (a.bundle == bundle) out.push_back(&a);
  SortByName(out);
  return out;
}

// A bundle without assets has no entry in the result.
std::map<std::string, std::vector<const CatalogAsset*>> ContentCatalog::AssetsByBundle() const {
  std::map<std::string, std::vector<const CatalogAsset*>> out;
  for (const auto& a : assets_) out[a.bundle].push_back(&a);
  for (auto& [bundle, list] : out) SortByName(list);
  return out;
}

// A payload counts before the scanned size, because subsetting, rewriting or added settings can
// change the length.
uint64_t ContentCatalog::SizeOf(const CatalogAsset& asset) {
  return asset.payload ? asset.payload->size() : asset.size;
}

std::string ContentCatalog::PayloadOf(const CatalogAsset& asset) {
  return asset.payload ? *asset.payload : ReadFile(asset.file, asset.displayPath);
}

// Matches exactly, so callers pass the name already in lower case.
const CatalogAsset* ContentCatalog::Find(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : &assets_[it->second];
}

std::map<std::string, std::map<std::string, std::string>> ContentCatalog::Dependencies() const {
  std::map<std::string, std::map<std::string, std::string>> deps;
  for (const auto& a : assets_) {
    // Creates the entry even when nothing is added to it, so a bundle with assets but no
    // dependencies still appears.
    auto& mine = deps[a.bundle];
    for (const auto& r : a.references) {
      const CatalogAsset* target = Find(r);
      // References inside one bundle make no edge. emplace keeps the first reason for a dependency
      // and ignores later ones.
      if (target && target->bundle != a.bundle) mine.emplace(target->bundle, a.displayPath + " refers to " + r);
    }
  }
  return deps;
}

}  // namespace Vestan::Pack
