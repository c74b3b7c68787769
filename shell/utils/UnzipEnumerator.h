#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct zip;

namespace Vestan::Utils {

// Unpacks a zip archive into a folder one entry per MoveNext, so a frame routine can spread a
// big archive over many frames (one step per frame); ZipUtil::UnzipFile runs it to the end.
//
// The first MoveNext opens the archive and returns whether that worked. Each later one handles
// one entry and returns true, or, when no entry is left, closes the archive and returns false.
// Entries whose target would lie outside `output` (rooted names, names climbing out through
// "..") are skipped with a warning. A file entry that cannot be written (its folder is missing,
// a wrong password, damaged data) throws Engine::IOError naming the archive and the entry.
class UnzipEnumerator {
 public:
  UnzipEnumerator();
  ~UnzipEnumerator();
  UnzipEnumerator(const UnzipEnumerator&) = delete;
  UnzipEnumerator& operator=(const UnzipEnumerator&) = delete;

  std::string filename;
  std::string output;
  // Empty: none is given to the zip reader.
  std::string password;
  // When set, receives the name (as stored) of every file entry written, in archive order.
  std::vector<std::string>* outputFiles = nullptr;

  bool MoveNext();
  // An enumerator shape: there is no current element and nothing to reset.
  std::nullptr_t Current() const { return nullptr; }
  void Reset() {}

  bool IsCompleted() const { return isCompleted_; }
  // Entry steps taken so far, counting the last one that found no entry; kept across passes.
  int32_t Index() const { return index_; }
  // Entries in the archive, read when it is opened (0 before).
  int32_t Count() const { return count_; }

  // True when `name` joined to a folder stays inside it.
  static bool StaysInside(const std::string& name);

 private:
  bool Open();
  bool Step();
  void Close();
  void ExtractFile(int64_t entry, const std::string& name, const std::string& target);

  zip* zipInputStream = nullptr;
  std::vector<uint8_t> bytes;
  int64_t nextEntry_ = 0;
  bool isCompleted_ = false;
  int32_t index_ = 0;
  int32_t count_ = 0;
};

}  // namespace Vestan::Utils
