/*
 * Keeps a list of animation names and lengths, handed over at construction, and looks entries up
 * by name.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Asset.h"

namespace Engine {

// The animations a skeletal animation offers, by name and length.
class SkeletonData : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::SkeletonData;
  struct Animation {
    std::string name;
    float length = 0;  // seconds
  };
  SkeletonData(std::string name, std::vector<Animation> animations)
      : Asset(std::move(name)), animations_(std::move(animations)) {}
  AssetKind Kind() const override { return kKind; }

  const std::vector<Animation>& animations() const { return animations_; }
  // Walks the list for an exact match, so the first of several equal names wins. The pointer leads
  // into animations_ and must not outlive this object; it is null when no name matches.
  const Animation* FindAnimation(std::string_view name) const {
    for (const auto& a : animations_)
      if (a.name == name) return &a;
    return nullptr;
  }

 private:
  std::vector<Animation> animations_;
};

}  // namespace Engine
