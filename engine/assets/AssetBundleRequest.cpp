/*
 * Completes a load by polling: the first query in a frame other than the starting one runs
 * Complete, which loads through the bundle on the caller's thread.
 */
#include "engine/assets/AssetBundleRequest.h"

#include "engine/assets/AssetBundle.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace Engine {

AssetBundleRequest::AssetBundleRequest(Ref<AssetBundle> bundle, std::string assetName, AssetKind kind)
    : bundle_(std::move(bundle)), assetName_(std::move(assetName)), kind_(kind), startFrame_(Time::frameCount()) {}

bool AssetBundleRequest::IsDone() const {
  if (!done_ && Time::frameCount() != startFrame_) Complete();
  return done_;
}

std::shared_ptr<Asset> AssetBundleRequest::asset() const {
  IsDone();
  return asset_;
}

void AssetBundleRequest::Complete() const {
  // Set before loading, so a failed load also counts as done and is not tried again.
  done_ = true;
  if (!bundle_) {
    Log::ErrorFormat("Cannot load asset '{0}': its bundle was unloaded before the load finished", assetName_);
    return;
  }
  asset_ = bundle_->LoadAsset(assetName_, kind_);
}

}  // namespace Engine
