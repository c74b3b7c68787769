/*
 * Collects named payloads and writes them out as one bundle. Add and AddFile pass each name
 * through CheckedName and queue an entry with its size; nothing is written until one of the output
 * methods runs. These all end in the sink form of WriteTo, which sends the header and table first
 * and then the payloads in entry order. The table's offsets are worked out from the recorded sizes
 * alone, so they hold only if each payload delivers exactly that many bytes.
 */
#include "engine/assets/BundleWriter.h"

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>
#include <vector>

#include "engine/assets/AssetName.h"
#include "engine/assets/BundleFormat.h"
#include "engine/core/Log.h"

namespace Engine {

BundleWriter::BundleWriter(std::string bundleName) : bundleName_(std::move(bundleName)) {
  if (bundleName_.size() > BundleFormat::kMaxNameLength)
    throw BundleWriteError(Log::Format("bundle name is longer than {0} bytes", BundleFormat::kMaxNameLength));
}

void BundleWriter::Add(std::string_view assetName, AssetKind kind, std::span<const uint8_t> payload) {
  Add(assetName, kind, std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
}

void BundleWriter::Add(std::string_view assetName, AssetKind kind, std::string_view payload) {
  // The name is checked before the entry is added, so a refused asset leaves the writer as it was.
  std::string name = CheckedName(assetName, kind);
  entries_.push_back({std::move(name), kind, std::string(payload), {}, payload.size()});
}

void BundleWriter::AddFile(std::string_view assetName, AssetKind kind, const std::filesystem::path& file,
                           uint64_t size) {
  std::string name = CheckedName(assetName, kind);
  entries_.push_back({std::move(name), kind, {}, file, size});
}

// Gives the lower-case name and also reserves it in names_, so it must be called once per asset.
// The insertion comes last: a name refused for another reason is not left reserved.
std::string BundleWriter::CheckedName(std::string_view assetName, AssetKind kind) {
  std::string name = AssetName::Lower(assetName);
  if (name.empty()) throw BundleWriteError(Log::Format("bundle '{0}': an asset has an empty name", bundleName_));
  if (name.size() > BundleFormat::kMaxNameLength)
    throw BundleWriteError(Log::Format("bundle '{0}': asset name '{1}...' is longer than {2} bytes", bundleName_,
                                       name.substr(0, 40), BundleFormat::kMaxNameLength));
  if (!IsKnownAssetKind(static_cast<uint8_t>(kind)))
    throw BundleWriteError(Log::Format("bundle '{0}': asset '{1}' has an unknown kind", bundleName_, name));
  // A set, not a scan of the entries: a bundle of many files stays linear to build.
  if (!names_.insert(name).second)
    throw BundleWriteError(Log::Format("bundle '{0}' already holds an asset named '{1}'", bundleName_, name));
  return name;
}

// Must count exactly the bytes HeaderAndTable puts in the table, since the first payload offset is
// derived from it. Bundle "ui" with assets "a" and "b" gives 2 + 2 for the bundle name and 2 + 1 +
// 1 + 8 + 8 = 20 per asset, 44 in all.
uint64_t BundleWriter::TableSize() const {
  uint64_t size = 2 + bundleName_.size();
  for (const auto& e : entries_) size += 2 + e.name.size() + 1 + 8 + 8;
  return size;
}

std::string BundleWriter::HeaderAndTable() const {
  std::string table;
  uint64_t tableSize = TableSize();
  table.reserve(tableSize);
  BundleFormat::PutU16(table, static_cast<uint16_t>(bundleName_.size()));
  table += bundleName_;

  // Starts at the first payload and moves on by each entry's size. With a 44-byte table and
  // payloads of 10 and 5 bytes, the offsets are 68 and 78, and the value left after the loop, 83,
  // is the bundle length.
  uint64_t offset = BundleFormat::kHeaderSize + tableSize;
  for (const auto& e : entries_) {
    BundleFormat::PutU16(table, static_cast<uint16_t>(e.name.size()));
    table += e.name;
    table.push_back(static_cast<char>(e.kind));
    BundleFormat::PutU64(table, offset);
    BundleFormat::PutU64(table, e.size);
    offset += e.size;
  }
  // Checked before the narrowing cast below, because the header holds the table length in 32 bits.
  if (table.size() > UINT32_MAX)
    throw BundleWriteError(Log::Format("bundle '{0}': the asset table is larger than 4 GiB", bundleName_));

  std::string out(BundleFormat::kMagic, 4);
  BundleFormat::PutU32(out, BundleFormat::kVersion);
  BundleFormat::PutU64(out, offset);  // the whole bundle's length
  BundleFormat::PutU32(out, static_cast<uint32_t>(table.size()));
  BundleFormat::PutU32(out, static_cast<uint32_t>(entries_.size()));
  out += table;
  return out;
}

uint64_t BundleWriter::Size() const {
  uint64_t size = BundleFormat::kHeaderSize + TableSize();
  for (const auto& e : entries_) size += e.size;
  return size;
}

namespace {
// A stream as a sink; a failed stream is an IOError naming the bundle.
class StreamSink : public BundleSink {
 public:
  // Both arguments are kept by reference, so the sink must not outlive the stream or the name.
  StreamSink(std::ostream& out, const std::string& bundle) : out_(out), bundle_(bundle) {}
  void Write(std::string_view bytes) override {
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out_) throw IOError(Log::Format("cannot write bundle '{0}'", bundle_));
  }

 private:
  std::ostream& out_;
  const std::string& bundle_;
};
}  // namespace

uint64_t BundleWriter::WriteTo(std::ostream& out) const {
  StreamSink sink(out, bundleName_);
  return WriteTo(sink);
}

uint64_t BundleWriter::WriteTo(BundleSink& out) const {
  // The header's entry count has 32 bits. Testing it before the first Write means a refused bundle
  // sends nothing to the sink.
  if (entries_.size() > UINT32_MAX)
    throw BundleWriteError(Log::Format("bundle '{0}' has too many assets", bundleName_));
  std::string head = HeaderAndTable();
  uint64_t written = head.size();
  out.Write(head);
  for (const auto& e : entries_) {
    // An empty path marks a payload held in memory, so AddFile relies on being given a path that
    // is not empty.
    if (e.file.empty())
      out.Write(e.payload);
    else
      out.WriteFile(e.file, e.size);
    written += e.size;
  }
  return written;
}

uint64_t BundleWriter::WriteToFile(const std::filesystem::path& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw IOError(Log::Format("cannot write bundle '{0}' to {1}", bundleName_, path.string()));
  uint64_t written = WriteTo(out);
  // Closing flushes what the stream still buffers, so a full disk may show up only here; hence the
  // second test of the stream.
  out.close();
  if (!out) throw IOError(Log::Format("cannot write bundle '{0}' to {1}", bundleName_, path.string()));
  return written;
}

std::string BundleWriter::ToBytes() const {
  std::ostringstream out;
  WriteTo(out);
  // On an expiring stream, str() can hand over its buffer instead of copying the whole bundle.
  return std::move(out).str();
}

}  // namespace Engine
