/*
 * Opens asset bundles, checks their tables and turns their entries into shared assets on demand.
 * LoadFromFile reads the header and table, then puts the bundle in the static list behind
 * OpenBundles, which owns it while callers hold weak handles. A load goes from the lower-cased
 * name through the index to an entry, then through the weak cache, a positioned read and
 * AssetDecoder, which calls back into the bundles for the assets a payload refers to. References
 * may lead to other open bundles, so those must be open before the asset that needs them is
 * loaded.
 */
#include "engine/assets/AssetBundle.h"

#include <algorithm>

#include "engine/assets/AssetBundleRequest.h"
#include "engine/assets/AssetDecoder.h"
#include "engine/assets/AssetName.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/BundleFormat.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"

namespace Engine {

namespace {
// The one list that owns the open bundles, in opening order. The static initialiser of registered
// runs once, on first use, so the callback that empties the list is added a single time.
std::vector<std::unique_ptr<AssetBundle>>& OpenBundles() {
  static std::vector<std::unique_ptr<AssetBundle>> bundles;
  static bool registered = ResetRegistry::Add("AssetBundle", [] { bundles.clear(); });
  (void)registered;
  return bundles;
}

// The name an asset object gets: its file name without folder and extension.
std::string ObjectName(const std::string& assetName) {
  std::string base = assetName.substr(assetName.find_last_of('/') + 1);
  auto dot = base.find_last_of('.');
  // The last dot cuts the extension, and a leading dot does not count as one: "ui/icon.small.png"
  // gives "icon.small" and "ui/.hidden" stays ".hidden".
  return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

// A cursor over the table bytes. Take and TakeString move p without a check, so a caller has to
// ask Has for the full size first.
struct TableReader {
  const unsigned char* p;
  const unsigned char* end;
  bool Has(uint64_t n) const { return static_cast<uint64_t>(end - p) >= n; }
  uint64_t Take(int bytes) {
    uint64_t v = BundleFormat::GetLE(p, bytes);
    p += bytes;
    return v;
  }
  std::string TakeString(size_t n) {
    std::string s(reinterpret_cast<const char*>(p), n);
    p += n;
    return s;
  }
};
}  // namespace

// Works through the header, then the table, and registers the bundle as its last step, so a
// failure at an earlier check leaves the list unchanged and lets go of the file with the local
// unique_ptr.
Ref<AssetBundle> AssetBundle::LoadFromFile(const std::filesystem::path& path, uint64_t offset, BundleFile::Links links) {
  auto fail = [&](std::string_view reason) {
    Log::ErrorFormat("Cannot open asset bundle {0} at offset {1}: {2}", path.string(), offset, reason);
    return Ref<AssetBundle>();
  };
  std::string error;
  auto file = BundleFile::Open(path, error, links);
  if (!file) return fail(error);
  // The offset is compared first because Size() - offset is unsigned and would wrap for an offset
  // past the end.
  if (offset > file->Size() || file->Size() - offset < BundleFormat::kHeaderSize)
    return fail(Log::Format("the file ({0} bytes) ends before the bundle header", file->Size()));

  unsigned char header[BundleFormat::kHeaderSize];
  if (!file->ReadAt(offset, header, sizeof header, error)) return fail(error);
  if (!std::equal(header, header + 4, BundleFormat::kMagic)) return fail("bad magic, not an asset bundle");
  uint64_t version = BundleFormat::GetLE(header + 4, 4);
  if (version != BundleFormat::kVersion) return fail(Log::Format("unsupported bundle version {0}", version));
  uint64_t bundleLength = BundleFormat::GetLE(header + 8, 8);
  uint64_t tableLength = BundleFormat::GetLE(header + 16, 4);
  uint64_t count = BundleFormat::GetLE(header + 20, 4);
  uint64_t available = file->Size() - offset;

  // Checked before the table buffer is allocated, so a damaged length cannot ask for more memory
  // than the file has bytes.
  if (tableLength > available - BundleFormat::kHeaderSize)
    return fail(Log::Format("truncated table: it needs {0} bytes, the file has {1} after the header", tableLength,
                            available - BundleFormat::kHeaderSize));
  if (bundleLength < BundleFormat::kHeaderSize + tableLength)
    return fail(Log::Format("bad header: bundle length {0} is smaller than its table", bundleLength));
  if (bundleLength > available)
    return fail(Log::Format("truncated bundle: it is {0} bytes long, the file has {1} from the offset", bundleLength,
                            available));

  std::vector<unsigned char> table(tableLength);
  if (!file->ReadAt(offset + BundleFormat::kHeaderSize, table.data(), table.size(), error)) return fail(error);
  TableReader in{table.data(), table.data() + table.size()};
  if (!in.Has(2)) return fail("truncated table: no bundle name");
  size_t nameLength = in.Take(2);
  if (!in.Has(nameLength)) return fail("truncated table: the bundle name is cut off");
  std::string bundleName = in.TakeString(nameLength);
  // Limits count before it reaches reserve: with n table bytes there is room for at most n /
  // kMinEntrySize entries.
  if (count > table.size() / BundleFormat::kMinEntrySize)
    return fail(Log::Format("truncated table: {0} entries cannot fit in {1} bytes", count, tableLength));

  std::vector<Entry> entries;
  entries.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    if (!in.Has(2)) return fail(Log::Format("truncated table at entry {0}", i));
    size_t length = in.Take(2);
    // The name, one kind byte and two 8-byte numbers are tested together, so a name of 10 bytes
    // needs 27 bytes left and the four reads below need no further test.
    if (!in.Has(length + 1 + 8 + 8)) return fail(Log::Format("truncated table at entry {0}", i));
    Entry e;
    e.name = in.TakeString(length);
    // Lower-cased before indexing, since lookups use lower-case names; two entries that differ
    // just in case are then caught below as duplicates.
    AssetName::LowerInPlace(e.name);
    uint8_t kind = static_cast<uint8_t>(in.Take(1));
    e.kind = static_cast<AssetKind>(kind);
    e.offset = in.Take(8);
    e.length = in.Take(8);
    if (e.name.empty()) return fail(Log::Format("entry {0} has an empty name", i));
    if (!IsKnownAssetKind(kind)) return fail(Log::Format("asset '{0}' has unknown kind {1}", e.name, kind));
    // The length goes first so that bundleLength - e.length cannot wrap, and offset + length is
    // not formed at all. In a bundle of 1000 bytes an entry of 200 may start at 800 but not at
    // 801.
    if (e.length > bundleLength || e.offset > bundleLength - e.length)
      return fail(Log::Format("asset '{0}' points outside the bundle (offset {1}, length {2}, bundle length {3})",
                              e.name, e.offset, e.length, bundleLength));
    entries.push_back(std::move(e));
  }
  // The keys view the entries' names; moving the vector into the bundle keeps its storage.
  Index index;
  index.reserve(entries.size());
  for (size_t i = 0; i < entries.size(); ++i)
    if (!index.emplace(entries[i].name, i).second)
      return fail(Log::Format("asset '{0}' appears twice in the table", entries[i].name));

  // This test has to wait for the table, where the name is stored. Find compares the exact
  // spelling, so bundles whose names differ in case can both be open.
  if (Find(bundleName)) return fail(Log::Format("another open bundle is already named '{0}'", bundleName));
  auto& open = OpenBundles();
  open.push_back(std::unique_ptr<AssetBundle>(
      new AssetBundle(std::move(bundleName), path, offset, std::move(file), std::move(entries), std::move(index))));
  return Ref<AssetBundle>(open.back().get());
}

// The entries must arrive by move from the vector that index was built on. A copy would leave the
// keys viewing the names of the caller's vector, which goes away.
AssetBundle::AssetBundle(std::string name, std::filesystem::path path, uint64_t offset,
                         std::unique_ptr<BundleFile> file, std::vector<Entry> entries, Index index)
    : Object(std::move(name)),
      path_(std::move(path)),
      offset_(offset),
      file_(std::move(file)),
      entries_(std::move(entries)),
      index_(std::move(index)) {}

AssetBundle::~AssetBundle() = default;

std::vector<Ref<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
  std::vector<Ref<AssetBundle>> out;
  for (auto& b : OpenBundles()) out.emplace_back(b.get());
  return out;
}

Ref<AssetBundle> AssetBundle::Find(std::string_view bundleName) {
  for (auto& b : OpenBundles())
    if (b->GetName() == bundleName) return Ref<AssetBundle>(b.get());
  return nullptr;
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllLoadedObjects) {
  // A copy of the handles is walked because Unload erases from the list itself. A bundle that has
  // gone in the meantime reads as none and is skipped.
  auto bundles = GetAllLoadedAssetBundles();
  for (auto& b : bundles)
    if (b) b->Unload(unloadAllLoadedObjects);
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const auto& e : entries_) names.push_back(e.name);
  return names;
}

const AssetBundle::Entry* AssetBundle::FindEntry(std::string_view lowerName) const {
  auto it = index_.find(lowerName);
  return it == index_.end() ? nullptr : &entries_[it->second];
}

bool AssetBundle::Contains(std::string_view assetName) const {
  return FindEntry(AssetName::Lower(assetName)) != nullptr;
}

std::optional<AssetKind> AssetBundle::GetAssetKind(std::string_view assetName) const {
  const Entry* e = FindEntry(AssetName::Lower(assetName));
  if (!e) return std::nullopt;
  return e->kind;
}

void AssetBundle::ErrorLoading(const Entry& entry, std::string_view reason) const {
  Log::ErrorFormat("Cannot load asset '{0}' from bundle '{1}' ({2} at offset {3}): {4}", entry.name, GetName(),
                   path_.string(), offset_, reason);
}

std::optional<std::vector<uint8_t>> AssetBundle::LoadAssetBytes(std::string_view assetName) {
  const Entry* e = FindEntry(AssetName::Lower(assetName));
  if (!e) return std::nullopt;
  std::vector<uint8_t> bytes(e->length);
  std::string error;
  if (!file_->ReadAt(offset_ + e->offset, bytes.data(), bytes.size(), error)) {
    ErrorLoading(*e, error);
    return std::nullopt;
  }
  return bytes;
}

std::shared_ptr<Asset> AssetBundle::Cached(const std::string& lowerName) const {
  auto it = loaded_.find(lowerName);
  if (it == loaded_.end()) return nullptr;
  auto asset = it->second.lock();
  // An asset can be destroyed while someone still holds it; lock then succeeds, and the second
  // test keeps the husk from being handed out, so the asset is decoded afresh.
  return asset && !asset->IsDestroyed() ? asset : nullptr;
}

std::shared_ptr<Asset> AssetBundle::LoadAsset(std::string_view assetName, AssetKind kind) {
  std::string name = AssetName::Lower(assetName);
  const Entry* e = FindEntry(name);
  // The picture case comes before the kind comparison, which would otherwise refuse a Sprite
  // request for a Texture2D entry.
  if (e && e->kind == AssetKind::Texture2D && kind == AssetKind::Sprite) return WholePictureSprite(name);
  if (!e || e->kind != kind) return nullptr;
  if (auto cached = Cached(name)) return cached;
  auto bytes = LoadAssetBytes(name);
  if (!bytes) return nullptr;

  std::string error;
  const Entry entry = *e;
  auto resolve = [this, &entry](std::string_view ref, AssetKind refKind) {
    return ResolveReference(entry, ref, refKind);
  };
  auto asset = AssetDecoder::Decode(kind, ObjectName(name), std::move(*bytes), resolve, error);
  if (!asset) {
    ErrorLoading(entry, error);
    return nullptr;
  }
  Resources::Track(asset);
  loaded_[name] = asset;
  return asset;
}

// Kept in a map of its own because the texture in loaded_ has the same name. Asking LoadAsset for
// the Texture2D kind does not come back here, so the two do not recurse.
std::shared_ptr<Asset> AssetBundle::WholePictureSprite(const std::string& lowerName) {
  if (auto it = wholeSprites_.find(lowerName); it != wholeSprites_.end())
    if (auto sprite = it->second.lock()) return sprite;
  auto texture = std::static_pointer_cast<Texture2D>(LoadAsset(lowerName, AssetKind::Texture2D));
  if (!texture) return nullptr;
  auto sprite =
      Sprite::Create(texture, Rect(0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())));
  sprite->SetName(texture->GetName());
  Resources::Track(sprite);
  wholeSprites_[lowerName] = sprite;
  return sprite;
}

// Looks in this bundle, then in the others in opening order. With a kind given, a bundle holding
// the name as another kind is passed over; without one, the first bundle with the name wins.
AssetBundle* AssetBundle::Holder(const std::string& lowerName, std::optional<AssetKind> kind) {
  auto holds = [&](const AssetBundle& b) {
    const Entry* e = b.FindEntry(lowerName);
    return e && (!kind || e->kind == *kind);
  };
  if (holds(*this)) return this;
  for (auto& other : OpenBundles())
    if (holds(*other)) return other.get();
  return nullptr;
}

std::shared_ptr<Asset> AssetBundle::ResolveAsset(std::string_view assetName) {
  std::string lower = AssetName::Lower(assetName);
  AssetBundle* holder = Holder(lower, std::nullopt);
  return holder ? holder->LoadAsset(lower, *holder->GetAssetKind(lower)) : nullptr;
}

std::shared_ptr<Asset> AssetBundle::ResolveAsset(std::string_view assetName, std::type_index wanted) {
  std::string lower = AssetName::Lower(assetName);
  AssetBundle* holder = Holder(lower, std::nullopt);
  if (!holder) return nullptr;
  AssetKind stored = *holder->GetAssetKind(lower);
  bool asSprite = stored == AssetKind::Texture2D && wanted == std::type_index(typeid(Sprite));
  return holder->LoadAsset(lower, asSprite ? AssetKind::Sprite : stored);
}

std::shared_ptr<Asset> AssetBundle::ResolveReference(const Entry& from, std::string_view name, AssetKind kind) {
  std::string lower = AssetName::Lower(name);
  if (AssetBundle* holder = Holder(lower, kind)) return holder->LoadAsset(lower, kind);
  Log::WarningFormat("Asset '{0}' of bundle '{1}' refers to {2} '{3}', which no open bundle holds", from.name,
                     GetName(), AssetKindName(kind), lower);
  return nullptr;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string_view assetName, AssetKind kind) {
  return std::make_shared<AssetBundleRequest>(Ref<AssetBundle>(this), std::string(assetName), kind);
}

void AssetBundle::DestroyLoadedAssets() {
  for (auto* map : {&loaded_, &wholeSprites_}) {
    for (auto& [name, weak] : *map) {
      if (auto asset = weak.lock()) {
        asset->Destroy();
        Resources::Forget(asset);
      }
    }
    map->clear();
  }
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  // Has to come first, as loaded_ and wholeSprites_ die with the bundle.
  if (unloadAllLoadedObjects) DestroyLoadedAssets();
  auto& open = OpenBundles();
  auto it = std::find_if(open.begin(), open.end(), [this](const auto& b) { return b.get() == this; });
  if (it == open.end()) return;
  // Destroys this object last thing: nothing of it is touched after the move.
  std::unique_ptr<AssetBundle> self = std::move(*it);
  open.erase(it);
}

}  // namespace Engine
