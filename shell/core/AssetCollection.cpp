/*
 * Builds the index of bundle keys from the packs' description files and opens bundles in place
 * inside those packs. Startup reads the files in list order; each is decoded, parsed into a sealed
 * AssetDescribe and put into the key index. Load then goes from key to description to byte offset,
 * has IsIntact compare the digest where there is one, and opens the pack at that offset. The
 * descriptions are shared objects, and the const Load path records finished checks in them.
 */
#include "shell/core/AssetCollection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "engine/core/Log.h"
#include "shell/core/AssetDescribeList.h"
#include "shell/core/DescriptionFileCodec.h"
#include "shell/utils/HashUtil.h"
#include "shell/utils/JsonUtil.h"

namespace Vestan::Core {

namespace {

using Engine::Log;

// Reads a whole file; false with the reason when it cannot.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  // Takes the error code as an argument because errno may have changed by the time the message is
  // built.
  auto fail = [&](int code) {
    error = "cannot read " + path + ": " + std::strerror(code);
    return false;
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // Saved before close, which can overwrite errno.
    int code = errno;
    ::close(fd);
    return fail(code);
  }
  // Opening a directory read-only succeeds, so it has to be turned away here.
  if (S_ISDIR(info.st_mode)) {
    ::close(fd);
    return fail(EISDIR);
  }
  // The size seen now is the upper limit; bytes appended to the file later are not read. An empty
  // file counts as a success with no bytes and is left to the decoder.
  bytes.resize(static_cast<size_t>(info.st_size));
  size_t done = 0;
  // A single read may return fewer bytes than asked for, so the loop goes on until the buffer is
  // full or the file ends. A call interrupted by a signal is simply repeated.
  while (done < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int code = errno;
      ::close(fd);
      return fail(code);
    }
    if (n == 0) break;  // the file shrank while we read it
    done += static_cast<size_t>(n);
  }
  // Drops the unfilled tail when the file turned out shorter than its reported size.
  bytes.resize(done);
  ::close(fd);
  return true;
}

const DescriptionFileCodec& Codec() {
  static const DescriptionFileCodec codec;
  return codec;
}

}  // namespace

void AssetCollection::Startup(const std::vector<std::string>& packFiles, const std::function<void()>& success) {
  // The list position becomes the priority. An exception ends the loop with the earlier packs
  // already registered, so a caller should fill a fresh collection and discard it on failure, as
  // AssetBundleLoader::Startup does.
  for (size_t i = 0; i < packFiles.size(); ++i) RequestDescribeFile(packFiles[i], static_cast<int>(i));
  if (success) success();
}

void AssetCollection::RequestDescribeFile(const std::string& filename, int priority) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadWholeFile(filename + DesExt, bytes, error)) {
    // The pack is then left out of both files and describes, and start-up goes on with the next
    // one.
    Log::Error(filename + " -> " + error);
    return;
  }
  std::shared_ptr<AssetDescribe> describe = Parser(filename, bytes);
  describe->priority = priority;
  files[filename] = describe;
  describes.Put(describe);
}

std::shared_ptr<AssetDescribe> AssetCollection::Parser(const std::string& filename, const std::vector<uint8_t>& bytes) {
  // Decoding errors are not caught here, so a malformed file ends the whole start-up, whereas bad
  // JSON below costs only this pack's entries.
  DescriptionFile file = Codec().Decode(bytes, filename + DesExt);
  auto describe = std::make_shared<AssetDescribe>();
  describe->filename = filename;
  describe->key = std::move(file.key);
  // Only an object is an index; anything else (a byte-order mark, leading blanks) serves nothing.
  if (file.text.empty() || file.text[0] != '{') return describe;

  std::optional<AssetDescribeList> list;
  try {
    list = Utils::JsonUtil::ParseObject<AssetDescribeList>(file.text);
  } catch (const std::exception& e) {
    Log::Error(filename + " -> " + e.what());
    return describe;
  }
  if (!list || !list->items) return describe;
  for (size_t i = 0; i < list->items->size(); ++i) {
    const AssetDescribeItem& item = (*list->items)[i];
    // Thrown outside the try block above, so it is not reduced to a log line.
    if (!item.key)
      throw DescriptionFileError(filename + DesExt + ": entry " + std::to_string(i) + " of the index has no key");
    // A missing digest is passed as empty text, which Add records as no digest.
    describe->items.Add(*item.key, {item.off, item.len}, item.sha256.value_or(""));
  }
  // Lookups are binary searches, so the entries must be sorted before anyone uses the description.
  describe->items.Seal();
  return describe;
}

Engine::Ref<Engine::AssetBundle> AssetCollection::Load(const std::string& assetName) const {
  const std::shared_ptr<AssetDescribe>* found = describes.Find(assetName);
  if (!found) return nullptr;
  AssetDescribe& describe = **found;
  const AssetDescribeItems::Placement item = describe.items.at(assetName);
  // The format adds the prefix in 32 bits; a sum outside that range points nowhere in the pack.
  int64_t offset = static_cast<int64_t>(item.off) + static_cast<int64_t>(describe.key.size());
  // The sum is made in 64 bits so it cannot wrap. With a 16-byte key, off 100 gives 116, while off
  // 2147483647 gives 2147483663 and is refused. This must come before the casts to unsigned, which
  // would turn a negative offset into a huge one.
  if (offset < 0 || offset > std::numeric_limits<int32_t>::max()) {
    Log::ErrorFormat("{0} -> bundle {1} has the offset {2}, outside the pack", describe.filename, assetName, item.off);
    return nullptr;
  }
  if (!IsIntact(describe, assetName, item, static_cast<uint64_t>(offset))) return nullptr;
  return Engine::AssetBundle::LoadFromFile(describe.filename, static_cast<uint64_t>(offset));
}

bool AssetCollection::IsIntact(AssetDescribe& describe, const std::string& assetName,
                               const AssetDescribeItems::Placement& item, uint64_t offset) const {
  if (item.digest < 0) return true;  // an older description file: nothing to check against
  auto index = static_cast<size_t>(item.digest);
  // The flags are sized on the first check, one per digest. A new start-up builds new
  // descriptions, so its checks begin afresh.
  if (describe.verified.size() != describe.items.DigestCount())
    describe.verified.assign(describe.items.DigestCount(), false);
  if (describe.verified[index]) return true;
  // The whole bundle once per start-up: its table and every payload are what the packer wrote.
  std::string reason;
  try {
    // A negative length would become an enormous unsigned one in the hash call.
    if (item.len < 0) {
      reason = "its description entry has the length " + std::to_string(item.len);
    } else {
      std::string found =
          Utils::HashUtil::SHA256HashOfRange(describe.filename, offset, static_cast<uint64_t>(item.len));
      if (found != describe.items.DigestHex(item))
        reason =
            "its bytes have the sha256 " + found + ", its description entry gives " + describe.items.DigestHex(item);
    }
  } catch (const Engine::Error& e) {
    // A range that cannot be hashed is treated like a mismatch, with the error text as the reason.
    reason = e.what();
  }
  // Only success is remembered. A damaged bundle is hashed, logged and reported again on every
  // further attempt.
  if (reason.empty()) {
    describe.verified[index] = true;
    return true;
  }
  Log::ErrorFormat("{0} -> bundle {1} is damaged: {2}", describe.filename, assetName, reason);
  if (onDamaged) onDamaged(describe.filename);
  return false;
}

}  // namespace Vestan::Core
