/*
 * Reads an earlier release's folder into memory: the manifest first, then the description file of
 * each pack it lists, until one map holds a digest per bundle key. Load fills everything and
 * throws PackError at the first file that fails, so a caller never gets a half-read release. Find
 * and BundleDigest then answer from that state without touching the disk.
 */
#include "tools/pack/PreviousRelease.h"

#include <fstream>
#include <iterator>

#include "shell/core/AssetDescribeList.h"
#include "tools/pack/PackError.h"
#include "tools/pack/Sha256.h"
#include "tools/pack/SourceFile.h"

namespace Vestan::Pack {

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes exactly as stored, which the description file's decoder needs. An
// empty file gives an empty string; one that cannot be opened throws.
std::string ReadWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw PackError(file.string() + ": cannot read the previous release's file");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The digest of `length` bytes of the file from `offset`.
std::string DigestOfRange(const fs::path& file, uint64_t offset, uint64_t length) {
  SourceFile source(file);
  std::optional<uint64_t> size = source.Size();
  // Testing offset against the size first keeps the unsigned subtraction from wrapping. In a
  // 100-byte pack, offset 90 with length 20 fails because only 10 bytes remain, and offset 120
  // fails before 100 - 120 is computed.
  if (!source.IsOpen() || !size || offset > *size || *size - offset < length)
    throw PackError(file.string() + ": the previous release's pack ends before the bundle at byte " +
                    std::to_string(offset));
  std::vector<char> skip(64 << 10);
  // SourceFile has no seek, so the bytes before the bundle are read and dropped. The buffer then
  // serves the digest loop too, which keeps memory at 64 KiB for a bundle of any size.
  for (uint64_t left = offset; left > 0;) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(left, skip.size()));
    // Read gives no value on an error and a smaller count at an early end; comparing with want
    // catches both.
    if (source.Read(skip.data(), want) != want) throw PackError(file.string() + ": cannot read the previous pack");
    left -= want;
  }
  Sha256 digest;
  for (uint64_t left = length; left > 0;) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(left, skip.size()));
    if (source.Read(skip.data(), want) != want) throw PackError(file.string() + ": cannot read the previous pack");
    digest.Update(std::string_view(skip.data(), want));
    left -= want;
  }
  return digest.Finish();
}

}  // namespace

PreviousRelease PreviousRelease::Load(const fs::path& remoteDir, const Core::DescriptionFileCodec& codec) {
  PreviousRelease release;
  release.dir_ = remoteDir;
  const fs::path manifestFile = remoteDir / "update.txt";
  try {
    release.manifest_ = App::UpdateData::Parse(ReadWhole(manifestFile), manifestFile.string());
  } catch (const App::UpdateDataError& e) {
    throw PackError(std::string("--previous: ") + e.what());
  }
  // Entries and Find dereference the list without a test, so a manifest lacking it must stop here.
  if (!release.manifest_.version || !release.manifest_.list)
    throw PackError(manifestFile.string() + ": the previous release's manifest has no \"version\" or no \"list\"");
  for (const auto& entry : *release.manifest_.list) {
    if (!entry.file) throw PackError(manifestFile.string() + ": an entry has no \"file\"");
    const fs::path pack = remoteDir / *entry.file;
    const fs::path des = remoteDir / (*entry.file + ".des");
    std::string bytes = ReadWhole(des);
    Core::DescriptionFile file;
    Core::AssetDescribeList list;
    try {
      file = codec.Decode(std::vector<uint8_t>(bytes.begin(), bytes.end()), des.string());
      list = Core::AssetDescribeList::FromJson(file.text);
    } catch (const std::exception& e) {
      throw PackError(des.string() + ": the previous release's description file does not read: " + e.what());
    }
    for (const auto& item : list.items.value_or(std::vector<Core::AssetDescribeItem>{})) {
      // Skipping negative values also protects the casts below, which would turn -1 into a huge
      // unsigned offset.
      if (!item.key || item.off < 0 || item.len < 0) continue;
      // Older description files carry no digest: the bundle's bytes in the pack give it.
      release.bundleDigests_[*item.key] =
          item.sha256
              ? *item.sha256
              : DigestOfRange(pack, file.key.size() + static_cast<uint64_t>(item.off), static_cast<uint64_t>(item.len));
    }
  }
  return release;
}

// The first entry with that name wins. The pointer leads into this object's manifest, so it must
// not outlive the release.
const App::UpdateDataItem* PreviousRelease::Find(const std::string& file) const {
  for (const auto& entry : *manifest_.list)
    if (entry.file == file) return &entry;
  return nullptr;
}

std::string PreviousRelease::BundleDigest(const std::string& bundle) const {
  auto it = bundleDigests_.find(bundle);
  return it == bundleDigests_.end() ? std::string() : it->second;
}

}  // namespace Vestan::Pack
