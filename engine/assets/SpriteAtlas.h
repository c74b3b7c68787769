#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/Sprite.h"

namespace Engine {

// Sprites packed together under a tag.
class SpriteAtlas : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::SpriteAtlas;
  SpriteAtlas(std::string name, std::string tag, std::vector<std::shared_ptr<Sprite>> sprites);
  AssetKind Kind() const override { return kKind; }

  const std::string& tag() const { return tag_; }
  size_t spriteCount() const { return sprites_.size(); }
  // The sprite of that name (exact match), or none.
  std::shared_ptr<Sprite> GetSprite(std::string_view name) const;
  const std::vector<std::shared_ptr<Sprite>>& GetSprites() const { return sprites_; }

 protected:
  void ReleaseData() override { sprites_.clear(); }

 private:
  std::string tag_;
  std::vector<std::shared_ptr<Sprite>> sprites_;
};

}  // namespace Engine
