#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/assets/Asset.h"

namespace Engine {

// Text or raw bytes (script images, language tables, JSON configuration).
class TextAsset : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Text;
  TextAsset(std::string name, std::string bytes) : Asset(std::move(name)), bytes_(std::move(bytes)) {}
  AssetKind Kind() const override { return kKind; }

  // The bytes as UTF-8 text.
  const std::string& text() const { return bytes_; }
  std::span<const uint8_t> bytes() const { return {reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size()}; }

 protected:
  void ReleaseData() override {
    bytes_.clear();
    bytes_.shrink_to_fit();
  }

 private:
  std::string bytes_;
};

}  // namespace Engine
