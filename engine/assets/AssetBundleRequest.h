#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/assets/Asset.h"
#include "engine/assets/AssetKind.h"
#include "engine/core/AsyncOperation.h"
#include "engine/core/Ref.h"

namespace Engine {

class AssetBundle;

// An asset load that completes on a later frame: the first time it is asked after the frame
// count has moved on from the frame it was started in, it reads and decodes the asset.
// A bundle unloaded in between gives none and an error line.
class AssetBundleRequest : public AsyncOperation {
 public:
  AssetBundleRequest(Ref<AssetBundle> bundle, std::string assetName, AssetKind kind);

  bool IsDone() const override;
  // The loaded asset once done (none while loading, or when the load found nothing).
  std::shared_ptr<Asset> asset() const;
  template <class T>
  std::shared_ptr<T> GetAsset() const {
    auto a = asset();
    return a && a->Kind() == T::kKind ? std::static_pointer_cast<T>(a) : nullptr;
  }

 private:
  void Complete() const;

  Ref<AssetBundle> bundle_;
  std::string assetName_;
  AssetKind kind_;
  int64_t startFrame_;
  mutable bool done_ = false;
  mutable std::shared_ptr<Asset> asset_;
};

}  // namespace Engine
