#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace Vestan::Support {

// What the update flow verified of each file it installed in the data folder: the digest the
// bytes matched and the file's size, identity and times at that moment. A file whose stamp is
// unchanged is taken as verified without reading it again, so a start costs one stat per file;
// any write, replacement or copy changes the stamp (the change time cannot be set back), and the
// file is read and checked again; so is one that changed just before it was verified (see
// kRacyNanoseconds). Kept in the preference store, outside the data folder.
class InstalledFiles {
 public:
  // The file's size, device, inode and modification and change times (nanoseconds).
  struct Stamp {
    uint64_t size = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t modified = 0;
    int64_t changed = 0;
    bool operator==(const Stamp&) const = default;
  };
  struct Verified {
    std::string sha256;
    Stamp stamp;
    int64_t verifiedAt = 0;  // wall clock, nanoseconds
  };
  // A file changed this shortly before it was verified may change again within the same tick of
  // the file system's clock without its stamp showing it: it is read again at the next check.
  static constexpr int64_t kRacyNanoseconds = 2'000'000'000;
  enum class State {
    Missing,      // no such file
    Intact,       // its bytes have the digest
    Damaged,      // its bytes have another digest (or cannot be read)
    Republished,  // unchanged since it was verified against another digest
  };

  // The record kept by earlier starts; an unreadable one is empty (every file is checked again).
  static InstalledFiles Load();
  // Writes the record back when it changed.
  void Save();

  // Checks folder/name against the digest (64 lower-case hex digits), reading the file only when
  // its stamp differs from the one recorded with that digest; a file found intact is recorded.
  // For Damaged and Republished, `reason` says what differs, and the file's record goes.
  State Check(const std::string& folder, const std::string& name, const std::string& sha256, std::string& reason);
  // Records a file whose bytes were just verified against the digest.
  void Note(const std::string& folder, const std::string& name, const std::string& sha256);
  void Forget(const std::string& name);
  const std::map<std::string, Verified>& Files() const { return files_; }

  static std::optional<Stamp> StampOf(const std::string& path);
  // The preference entry holding the record.
  static constexpr const char* kPreferenceKey = "tavro.installed_files";

 private:
  std::map<std::string, Verified> files_;  // by name inside the data folder
  bool changed_ = false;
};

}  // namespace Vestan::Support
