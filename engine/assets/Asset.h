#pragma once

#include <memory>
#include <string>

#include "engine/assets/AssetKind.h"
#include "engine/core/Object.h"

namespace Engine {

// Base of every asset. Assets are shared (std::shared_ptr) and reference counted: whoever uses
// one holds it; Resources::UnloadUnusedAssets frees loaded assets that only the engine holds.
class Asset : public Object, public std::enable_shared_from_this<Asset> {
 public:
  using Object::Object;
  virtual AssetKind Kind() const = 0;
  std::shared_ptr<Object> SharedHandle() override { return weak_from_this().lock(); }

  // A destroyed asset is an empty husk: weak handles (Ref) read as none, its data is dropped,
  // and bundles no longer hand it out. Holders of a shared_ptr still have a valid C++ object.
  bool IsDestroyed() const { return !Life()->alive; }
  void Destroy();

 protected:
  // Drops the asset's data (pixels, samples, bytes) when it is destroyed.
  virtual void ReleaseData() {}
};

}  // namespace Engine
