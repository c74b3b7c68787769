// A bundle file: opened, then every asset loaded by its stored kind (fonts aside: they have a
// loader of their own), and every asset's bytes read.
#include "engine/assets/AssetBundle.h"
#include "engine/core/ResetRegistry.h"
#include "fuzz/FuzzSupport.h"

using namespace Engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Quiet();
  static const auto path = Fuzz::ScratchFolder() / "fuzz.bundle";
  Fuzz::WriteFile(path, {data, size});
  {
    Ref<AssetBundle> bundle = AssetBundle::LoadFromFile(path);
    if (bundle) {
      for (const auto& name : bundle->GetAllAssetNames()) {
        auto kind = bundle->GetAssetKind(name);
        if (kind && *kind != AssetKind::Font) bundle->LoadAsset(name, *kind);
        bundle->LoadAssetBytes(name);
      }
    }
    AssetBundle::UnloadAllAssetBundles(true);
  }
  ResetRegistry::ResetAll();
  return 0;
}
