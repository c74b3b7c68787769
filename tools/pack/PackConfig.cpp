/*
 * Turns the JSON configuration into a PackConfig and refuses it at the first problem, with a
 * PackError that names the source and the place in it. Parse runs four steps that build on each
 * other: the settings give the platform and versions, the bundles are checked against the platform
 * name and the disk, the packs refer to the declared bundles, and the versions are compared once
 * the packs are known. The steps share one Reader for typed access to the JSON and fill the same
 * config.
 */
#include "tools/pack/PackConfig.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/assets/AssetName.h"
#include "tools/pack/PackError.h"
#include "tools/pack/VersionNumber.h"

namespace Vestan::Pack {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Holds only the source's name, which Fail puts before each message. The getters check a value's
// type before they convert it, so a wrong type ends in a PackError with its place and not in a
// JSON library exception.
class Reader {
 public:
  explicit Reader(std::string source) : source_(std::move(source)) {}

  [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
    throw PackError(source_ + ": " + (where.empty() ? "" : where + ": ") + what);
  }

  // Refuses keys outside the known list, so a misspelled optional key is reported and does not
  // quietly leave its default in force.
  void CheckKeys(const json& object, const std::string& where, std::initializer_list<const char*> known) const {
    for (const auto& [key, value] : object.items()) {
      bool found = std::any_of(known.begin(), known.end(), [&key = key](const char* k) { return key == k; });
      if (!found) {
        std::string list;
        for (const char* k : known) list += std::string(list.empty() ? "" : ", ") + "\"" + k + "\"";
        Fail(where, "unknown key \"" + key + "\" (known keys: " + list + ")");
      }
    }
  }

  std::optional<std::string> Text(const json& object, const char* key, const std::string& where) const {
    auto it = object.find(key);
    // A missing key and an explicit null both count as not given.
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) Fail(where, "\"" + std::string(key) + "\" must be a string");
    return it->get<std::string>();
  }

  std::string RequiredText(const json& object, const char* key, const std::string& where) const {
    auto text = Text(object, key, where);
    // Text of nothing but white space counts as missing; other text is returned untrimmed.
    if (!text || text->find_first_not_of(" \t\r\n") == std::string::npos)
      Fail(where, "\"" + std::string(key) + "\" is required");
    return *text;
  }

  bool Flag(const json& object, const char* key, bool fallback, const std::string& where) const {
    auto it = object.find(key);
    // Only a missing key takes the fallback. Unlike in Text, null is an error here, since it is
    // not a boolean.
    if (it == object.end()) return fallback;
    if (!it->is_boolean()) Fail(where, "\"" + std::string(key) + "\" must be true or false");
    return it->get<bool>();
  }

  std::string Version(const json& object, const char* key, const std::string& where) const {
    std::string v = RequiredText(object, key, where);
    if (!VersionNumber::IsWellFormed(v))
      Fail(where, "\"" + std::string(key) + "\" is \"" + v +
                      "\": a version is dotted decimal with parts of at most 3 digits (like 1.0.2)");
    return v;
  }

 private:
  std::string source_;
};

// A relative "/"-separated path that stays inside its folder.
bool IsSafeRelativePath(const std::string& path) {
  // A leading "/" would make the path absolute; "\\" and ":" are separators and drive marks on
  // Windows.
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos ||
      path.find(':') != std::string::npos)
    return false;
  std::stringstream parts(path);
  std::string part;
  size_t count = 0;
  // An empty part comes from a doubled slash, as in "a//b". A trailing slash yields no part of its
  // own, so "a/" gets through this loop and is refused by the test on the last character.
  while (std::getline(parts, part, '/')) {
    if (part.empty() || part == "." || part == "..") return false;
    ++count;
  }
  return count > 0 && path.back() != '/';
}

std::string StripAssetsPrefix(std::string path) {
  // The prefix is matched whatever its letter case and removed once: "assets/App/Icons" becomes
  // "App/Icons".
  if (Engine::AssetName::Lower(path.substr(0, 7)) == "assets/") path.erase(0, 7);
  return path;
}

// The top-level values: platform, versions, addresses, tag and key length.
void ReadSettings(const Reader& r, const json& root, PackConfig& config) {
  // Read only when present, so the default stays otherwise; a null or blank platform is an error
  // and not a request for the default.
  if (root.contains("platform")) config.platform = r.RequiredText(root, "platform", "");
  config.version = r.Version(root, "version", "");
  // Falls back to the content version, so that one has to be read first.
  config.shippedVersion = root.contains("shippedVersion") ? r.Version(root, "shippedVersion", "") : config.version;
  config.downloadRoot = r.Text(root, "downloadRoot", "");
  config.updateURL = r.Text(root, "updateURL", "");
  if (root.contains("tag")) {
    auto tag = r.Text(root, "tag", "");
    // The key is present, so no text here means null. An empty string is accepted.
    if (!tag) r.Fail("", "\"tag\" must be a string");
    config.tag = *tag;
  }
  if (root.contains("updatePack")) {
    config.updatePack = r.RequiredText(root, "updatePack", "");
    // The path is checked with the version filled in, as it will be used; config.version must be
    // set by now.
    std::string file = config.UpdatePackFile();
    if (!IsSafeRelativePath(file))
      r.Fail("updatePack", "\"" + config.updatePack + "\" must be a relative path with \"/\" between its parts");
  }
  if (auto it = root.find("fileKeyLength"); it != root.end()) {
    // The range is checked in 64 bits before the value is narrowed: 4294967312 would otherwise
    // turn into 16 as an int and pass.
    if (!it->is_number_integer() || it->get<int64_t>() < 1 || it->get<int64_t>() > 255)
      r.Fail("", "\"fileKeyLength\" must be an integer from 1 to 255");
    config.fileKeyLength = it->get<int>();
  }
}

// One entry of "bundles": a path, or an object with "path" and "web"; its source must exist.
BundleSpec ReadBundle(const Reader& r, const json& entry, const std::string& where, const fs::path& assetsDir) {
  BundleSpec spec;
  if (entry.is_string()) {
    spec.path = entry.get<std::string>();
  } else if (entry.is_object()) {
    r.CheckKeys(entry, where, {"path", "web", "wrap"});
    spec.path = r.RequiredText(entry, "path", where);
    spec.web = r.Flag(entry, "web", false, where);
    if (auto wrap = r.Text(entry, "wrap", where)) {
      if (*wrap != "Repeat" && *wrap != "Clamp") r.Fail(where, "\"wrap\" must be \"Repeat\" or \"Clamp\"");
      spec.wrap = *wrap == "Repeat" ? Engine::TextureWrapMode::Repeat : Engine::TextureWrapMode::Clamp;
    }
  } else {
    r.Fail(where, "a bundle is a path below Assets/ or an object with \"path\"");
  }
  // The prefix goes before the path check, so "Assets/" alone is refused as empty and
  // "Assets//App" as starting with a slash.
  spec.path = StripAssetsPrefix(spec.path);
  if (!IsSafeRelativePath(spec.path))
    r.Fail(where, "\"" + spec.path + "\" must be a relative path below Assets/ with \"/\" between its parts");
  fs::path source = assetsDir / fs::path(spec.path);
  std::error_code ec;
  // The error_code overload does not throw for a missing source; its status is then neither a
  // folder nor a regular file and ends in the last branch.
  auto status = fs::status(source, ec);
  if (fs::is_directory(status)) {
    spec.name = PackConfig::BundleNameOfFolder(spec.path);
  } else if (fs::is_regular_file(status)) {
    spec.isFile = true;
    spec.name = PackConfig::BundleNameOfFile(spec.path);
  } else {
    r.Fail(where, "missing source: " + source.string() + " does not exist");
  }
  return spec;
}

// Needs config.platform to be set. Bundles keep the order of the array, which is also the order in
// which "*" later hands them out.
void ReadBundles(const Reader& r, const json& root, const fs::path& assetsDir, PackConfig& config) {
  auto bundles = root.find("bundles");
  if (bundles == root.end() || !bundles->is_array() || bundles->empty())
    r.Fail("", "\"bundles\" must be a non-empty array of folders or files below Assets/");
  std::map<std::string, std::string> nameToPath;
  for (size_t i = 0; i < bundles->size(); ++i) {
    std::string where = "bundles[" + std::to_string(i) + "]";
    BundleSpec spec = ReadBundle(r, (*bundles)[i], where, assetsDir);
    if (spec.name == config.platform)
      r.Fail(where, "bundle name \"" + spec.name + "\" is the platform name, which names the manifest bundle");
    // Different paths can make one name: the folder "UI/Main" and the file "UI/main.png" both
    // become "ui/main". The map keeps the first path so that the message can name both.
    auto [it, fresh] = nameToPath.emplace(spec.name, spec.path);
    if (!fresh)
      r.Fail(where, "\"" + spec.path + "\" and \"" + it->second + "\" both make the bundle \"" + spec.name + "\"");
    config.bundles.push_back(std::move(spec));
  }
}

// A pack's "bundles" into pack.bundles, as names; returns how many "*" (take the remaining bundles) it holds.
size_t ReadPackBundles(const Reader& r, const json& entry, const std::string& where, const PackConfig& config,
                       PackSpec& pack) {
  auto list = entry.find("bundles");
  if (list == entry.end() || !list->is_array())
    r.Fail(where, "\"bundles\" must be an array of bundle names (or \"*\")");
  size_t stars = 0;
  std::set<std::string> inThisPack;
  for (const json& b : *list) {
    if (!b.is_string()) r.Fail(where, "\"bundles\" must hold strings");
    std::string wanted = b.get<std::string>();
    if (wanted == "*") {
      // Only counted here. The position of "*" in the list is not kept: the bundles it brings are
      // appended after the named ones.
      ++stars;
      continue;
    }
    // A bundle's name, or its path as written in "bundles".
    const BundleSpec* spec = config.FindBundle(wanted);
    // Names are tried before paths. "App/Arts/Main.png" is no bundle name, since the bundle is
    // called "app/arts/main", but it matches the declared path regardless of letter case or an
    // "Assets/" prefix.
    if (!spec) {
      std::string path = Engine::AssetName::Lower(StripAssetsPrefix(wanted));
      for (const auto& candidate : config.bundles)
        if (Engine::AssetName::Lower(candidate.path) == path) spec = &candidate;
    }
    if (!spec) r.Fail(where, "bundle \"" + wanted + "\" is not declared in \"bundles\"");
    // Compared by resolved name, so giving a bundle once by name and once by path is also a
    // duplicate. The same bundle in two different packs is not refused here.
    if (!inThisPack.insert(spec->name).second) r.Fail(where, "bundle \"" + spec->name + "\" is listed twice");
    pack.bundles.push_back(spec->name);
  }
  return stars;
}

// One entry of "packs"; takenFiles (lower-case output file name -> pack file) keeps two packs
// from writing the same file, also on a file system that ignores letter case.
PackSpec ReadPack(const Reader& r, const json& entry, std::string where, const PackConfig& config,
                  std::map<std::string, std::string>& takenFiles, size_t& stars) {
  if (!entry.is_object()) r.Fail(where, "a pack is an object with \"file\", \"ver\" and \"bundles\"");
  r.CheckKeys(entry, where, {"file", "ver", "shipped", "bundles"});
  PackSpec pack;
  pack.file = r.RequiredText(entry, "file", where);
  where += " (" + pack.file + ")";
  if (!IsSafeRelativePath(pack.file))
    r.Fail(where, "\"file\" must be a relative path with \"/\" between its parts, inside the output folder");
  pack.ver = r.Version(entry, "ver", where);
  pack.shipped = r.Flag(entry, "shipped", true, where);
  if (pack.shipped && pack.file.find('/') != std::string::npos)
    r.Fail(where, "a shipped pack lies directly in the shipped folder: its \"file\" cannot have folders");
  // Both outputs are claimed: a pack "a" also takes "a.des", so another pack whose file is "A.des"
  // collides with it.
  for (const std::string& output : {pack.file, pack.file + ".des"}) {
    std::string key = Engine::AssetName::Lower(output);
    if (key == "update.txt") r.Fail(where, "\"" + output + "\" is the name of the update manifest");
    auto [it, fresh] = takenFiles.emplace(key, pack.file);
    if (!fresh) r.Fail(where, "\"" + output + "\" is also written for the pack \"" + it->second + "\"");
  }
  stars += ReadPackBundles(r, entry, where, config, pack);
  return pack;
}

// The packs, then "*" resolved: every bundle must end up in a pack or be a web bundle.
void ReadPacks(const Reader& r, const json& root, PackConfig& config) {
  auto packs = root.find("packs");
  if (packs == root.end() || !packs->is_array() || packs->empty())
    r.Fail("", "\"packs\" must be a non-empty array of pack files");
  std::map<std::string, std::string> takenFiles;
  size_t stars = 0;
  std::optional<size_t> starPack;
  for (size_t i = 0; i < packs->size(); ++i) {
    // A count that grows during ReadPack shows that this pack holds the "*". Two stars in one pack
    // raise it by two and fail the check below, just as stars in two packs do.
    size_t before = stars;
    config.packs.push_back(ReadPack(r, (*packs)[i], "packs[" + std::to_string(i) + "]", config, takenFiles, stars));
    if (stars > before && !starPack) starPack = i;
  }
  if (stars > 1) r.Fail("packs", "only one pack can take the remaining bundles with \"*\"");
  // Gathered from all packs before "*" is resolved, so a star in the first pack does not take a
  // bundle that a later pack names.
  std::set<std::string> listed;
  for (const auto& pack : config.packs) listed.insert(pack.bundles.begin(), pack.bundles.end());
  if (starPack) {
    auto& pack = config.packs[*starPack];
    for (const auto& b : config.bundles) {
      // Web bundles are not swept up by "*"; a pack carries one only if it lists it.
      if (b.web || listed.count(b.name)) continue;
      if (std::find(pack.bundles.begin(), pack.bundles.end(), b.name) == pack.bundles.end())
        pack.bundles.push_back(b.name);
      listed.insert(b.name);
    }
  }
  // Catches a forgotten bundle when no pack has a "*". A web bundle may stay out of the packs
  // because it is written as a file of its own.
  for (const auto& b : config.bundles) {
    if (!b.web && !listed.count(b.name))
      r.Fail("bundles", "bundle \"" + b.name + "\" is in no pack and not a web bundle: list it in a pack");
  }
}

// Versions: the app compares them by number, so they must agree in shape and order.
void CheckVersions(const Reader& r, const PackConfig& config) {
  // The content version sets the number of parts that the shipped version and each pack's version
  // must have.
  auto parts = VersionNumber::PartCount(config.version);
  auto sameShape = [&](const std::string& v, const std::string& where) {
    if (VersionNumber::PartCount(v) != parts)
      r.Fail(where, "version \"" + v + "\" has another number of parts than \"version\" \"" + config.version +
                        "\"; the app would order them wrongly");
  };
  sameShape(config.shippedVersion, "shippedVersion");
  int32_t content = VersionNumber::Of(config.version);
  int32_t shipped = VersionNumber::Of(config.shippedVersion);
  if (shipped > content)
    r.Fail("shippedVersion", "\"" + config.shippedVersion + "\" is newer than \"version\" \"" + config.version + "\"");
  bool anyRemote = false;
  // With version 1.0.5 and shipped version 1.0.3, a shipped pack may be 1.0.3 but not 1.0.4, and
  // an update pack may be 1.0.4 or 1.0.5 but not 1.0.3. If shippedVersion is left out it equals
  // the content version, which leaves no number free for an update pack, so every pack must then
  // be shipped.
  for (size_t i = 0; i < config.packs.size(); ++i) {
    const auto& pack = config.packs[i];
    std::string where = "packs[" + std::to_string(i) + "] (" + pack.file + ")";
    sameShape(pack.ver, where);
    int32_t ver = VersionNumber::Of(pack.ver);
    if (ver > content) r.Fail(where, "\"ver\" " + pack.ver + " is newer than the content version " + config.version);
    if (pack.shipped && ver > shipped)
      r.Fail(where, "a shipped pack's \"ver\" " + pack.ver + " cannot be newer than the shipped version " +
                        config.shippedVersion);
    if (!pack.shipped && ver <= shipped)
      r.Fail(where, "an update pack's \"ver\" " + pack.ver + " must be newer than the shipped version " +
                        config.shippedVersion + ", or no app will download it");
    anyRemote = anyRemote || !pack.shipped;
  }
  // The address is needed only when some pack is not shipped; an empty string counts as not set.
  if (anyRemote && (!config.downloadRoot || config.downloadRoot->empty()))
    r.Fail("downloadRoot", "update packs are downloaded from \"downloadRoot\", which is not set");
}

}  // namespace

// Dots are replaced in every part of the path: "App/v1.2/Icons" becomes "app/v1_2/icons".
std::string PackConfig::BundleNameOfFolder(const std::string& path) {
  std::string name = Engine::AssetName::Lower(path);
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
}

std::string PackConfig::BundleNameOfFile(const std::string& path) {
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // A dot counts as the start of an extension only after the last slash: "App/v1.2/Readme" keeps
  // its whole name, while "App/Data.v2.json" loses ".json" and becomes "app/data_v2".
  bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return BundleNameOfFolder(hasExtension ? path.substr(0, dot) : path);
}

std::string PackConfig::UpdatePackFile() const {
  std::string file = updatePack;
  // Replaces each "[ver]", five characters long, and goes on searching after the inserted text.
  // With version 1.0.2, "updates/[ver]/update.pack" gives "updates/1.0.2/update.pack".
  for (size_t at = file.find("[ver]"); at != std::string::npos; at = file.find("[ver]", at + version.size()))
    file.replace(at, 5, version);
  return file;
}

// Matches the exact name, letter case included, and returns null when there is none. The pointer
// leads into the bundles vector, so it must not be kept across a change to that vector.
const BundleSpec* PackConfig::FindBundle(const std::string& name) const {
  for (const auto& b : bundles)
    if (b.name == name) return &b;
  return nullptr;
}

PackConfig PackConfig::Load(const fs::path& file, const fs::path& contentDir) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw PackError(file.string() + ": cannot read the configuration file");
  std::stringstream text;
  text << in.rdbuf();
  json parsed;
  try {
    parsed = json::parse(text.str());
  } catch (const json::exception& e) {
    // Rethrown as PackError so that callers meet one error type, with the parser's own message
    // kept.
    throw PackError(file.string() + ": not valid JSON: " + e.what());
  }
  return Parse(parsed, file.string(), contentDir);
}

PackConfig PackConfig::Parse(const json& root, const std::string& source, const fs::path& contentDir) {
  Reader r(source);
  if (!root.is_object()) r.Fail("", "the configuration must be a JSON object");
  r.CheckKeys(root, "",
              {"platform", "version", "shippedVersion", "downloadRoot", "updateURL", "tag", "fileKeyLength", "bundles",
               "packs", "updatePack"});
  PackConfig config;
  ReadSettings(r, root, config);
  // This order matters: bundle names are checked against the platform, packs look up bundles, and
  // the version check walks the finished packs.
  ReadBundles(r, root, contentDir / "Assets", config);
  ReadPacks(r, root, config);
  CheckVersions(r, config);
  return config;
}

}  // namespace Vestan::Pack
