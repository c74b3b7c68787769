// Asset payload decoders by kind: the first byte picks the kind, the rest is the payload.
// References to other assets (a font's fallbacks too) resolve to nothing, as for an asset whose
// neighbours are missing. Font faces themselves have a target of their own (FontTarget).
#include "engine/assets/AssetDecoder.h"
#include "engine/assets/BundleManifest.h"
#include "engine/core/ResetRegistry.h"
#include "fuzz/FuzzSupport.h"

using namespace Engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Quiet();
  if (size < 1 || !IsKnownAssetKind(data[0])) return 0;
  auto kind = static_cast<AssetKind>(data[0]);
  std::string error;
  AssetDecoder::Resolver none = [](std::string_view, AssetKind) { return std::shared_ptr<Asset>(); };
  {
    auto asset = AssetDecoder::Decode(kind, "fuzz", std::vector<uint8_t>(data + 1, data + size), none, error);
    // A refusal always says why.
    if (!asset && error.empty()) __builtin_trap();
    // A manifest answers for each of its bundles; a name is found at or before where it stands.
    if (auto manifest = std::dynamic_pointer_cast<BundleManifest>(asset)) {
      const BundleNames& names = *manifest->Names();
      for (size_t i = 0; i < names.size(); ++i) {
        if (names.Find(names[i]) > i) __builtin_trap();
        manifest->GetDirectDependencies(names[i]);
        manifest->GetAllDependencies(names[i]);
      }
    }
  }
  ResetRegistry::ResetAll();
  return 0;
}
