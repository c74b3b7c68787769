/*
 * Decides whether installed files still match their manifest digests, hashing a file only when its
 * recorded stamp cannot vouch for it. Load fills the map from the preference store, Check and Note
 * update it, and Save writes it back. Each change to the map after loading sets changed_, and a
 * new method that edits the map has to do the same or Save will skip the write.
 */
#include "shell/support/InstalledFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "shell/utils/HashUtil.h"

namespace Vestan::Support {

namespace fs = std::filesystem;
using Engine::Log;

namespace {

int64_t Nanoseconds(const timespec& time) { return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec; }

int64_t Now() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now);
}

// Whether the record still vouches for the file: same stamp, and the file had settled before.
bool Trusted(const InstalledFiles::Verified& verified, const InstalledFiles::Stamp& stamp) {
  // The later of the two times counts. A file changed at 10 s and verified at 11 s is not trusted,
  // since 10 + 2 exceeds 11; verified at 12 s or later, it is.
  return verified.stamp == stamp &&
         std::max(stamp.modified, stamp.changed) + InstalledFiles::kRacyNanoseconds <= verified.verifiedAt;
}

std::string PathOf(const std::string& folder, const std::string& name) { return (fs::path(folder) / name).string(); }

}  // namespace

std::optional<InstalledFiles::Stamp> InstalledFiles::StampOf(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so the stamp is that of the link's target. A directory or a
  // failed call gives no stamp, which Check reports as Missing.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return Stamp{static_cast<uint64_t>(info.st_size), static_cast<uint64_t>(info.st_dev),
               static_cast<uint64_t>(info.st_ino), Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim)};
}

InstalledFiles InstalledFiles::Load() {
  InstalledFiles record;
  const std::string text = Engine::PreferenceStore::GetString(kPreferenceKey);
  if (text.empty()) return record;
  // Only this class writes the entry; anything it cannot read just means reading the files again.
  nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  // With exceptions off, malformed text parses to a discarded value, which is not an object.
  if (!json.is_object()) return record;
  for (const auto& [name, entry] : json.items()) {
    if (!entry.is_object()) continue;
    Verified verified;
    // A missing key or mistyped value throws and drops this entry alone; the others still load.
    try {
      verified.sha256 = entry.at("sha256").get<std::string>();
      verified.stamp = {entry.at("size").get<uint64_t>(), entry.at("device").get<uint64_t>(),
                        entry.at("inode").get<uint64_t>(), entry.at("modified").get<int64_t>(),
                        entry.at("changed").get<int64_t>()};
      verified.verifiedAt = entry.at("verifiedAt").get<int64_t>();
    } catch (const nlohmann::json::exception&) {
      continue;
    }
    record.files_[name] = std::move(verified);
  }
  return record;
}

void InstalledFiles::Save() {
  if (!changed_) return;
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (const auto& [name, verified] : files_) {
    const Stamp& s = verified.stamp;
    json[name] = {{"sha256", verified.sha256},
                  {"size", s.size},
                  {"device", s.device},
                  {"inode", s.inode},
                  {"modified", s.modified},
                  {"changed", s.changed},
                  {"verifiedAt", verified.verifiedAt}};
  }
  try {
    Engine::PreferenceStore::SetString(kPreferenceKey, json.dump());
    // Cleared only after the store call returns, so a write that throws is tried again at the next
    // Save.
    changed_ = false;
  } catch (const std::exception& e) {
    // Not fatal: the next start reads the files again.
    Log::WarningFormat("[AssetUpdate] the record of the verified files is not kept: {0}", e.what());
  }
}

InstalledFiles::State InstalledFiles::Check(const std::string& folder, const std::string& name,
                                            const std::string& sha256, std::string& reason) {
  const std::string path = PathOf(folder, name);
  const std::optional<Stamp> stamp = StampOf(path);
  if (!stamp) return State::Missing;
  auto it = files_.find(name);
  if (it != files_.end() && Trusted(it->second, *stamp)) {
    if (it->second.sha256 == sha256) return State::Intact;
    // The text has to be built before Forget erases the entry it points to.
    reason = "it was installed with the sha256 " + it->second.sha256 + ", the manifest now gives " + sha256;
    Forget(name);
    return State::Republished;
  }
  std::string found;
  try {
    found = Utils::HashUtil::SHA256HashOfFile(path);
  } catch (const Engine::Error& e) {
    found.clear();
    reason = e.what();
  }
  // A failed read leaves found empty, which must not match even an empty sha256. The stamp dates
  // from before the hashing, so a write in between that alters it makes the next check read the
  // file again.
  if (!found.empty() && found == sha256) {
    files_[name] = {sha256, *stamp, Now()};
    changed_ = true;
    return State::Intact;
  }
  // Still the bytes verified at install: the manifest, not the file, changed.
  const bool republished = !found.empty() && it != files_.end() && it->second.sha256 == found;
  if (republished)
    reason = "it was installed with the sha256 " + found + ", the manifest now gives " + sha256;
  else if (!found.empty())
    reason = "its sha256 is " + found + ", the manifest gives " + sha256;
  Forget(name);
  return republished ? State::Republished : State::Damaged;
}

// A file noted within two seconds of its last change is hashed once more: changed at 100 s and
// noted at 101 s, it is read by a check at 500 s, which records the new time and lets later checks
// rely on the stamp.
void InstalledFiles::Note(const std::string& folder, const std::string& name, const std::string& sha256) {
  if (auto stamp = StampOf(PathOf(folder, name))) {
    files_[name] = {sha256, *stamp, Now()};
    changed_ = true;
  }
}

void InstalledFiles::Forget(const std::string& name) {
  if (files_.erase(name) > 0) changed_ = true;
}

}  // namespace Vestan::Support
