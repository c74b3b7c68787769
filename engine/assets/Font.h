#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"

namespace Engine {

// A TrueType (or OpenType with TrueType outlines) font, kept as its file's bytes for the text
// renderer.
class Font : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Font;
  Font(std::string name, std::vector<uint8_t> bytes);
  AssetKind Kind() const override { return kKind; }

  // Whether bytes hold a font the text renderer takes: a TrueType or OpenType font (or a
  // collection of them) whose table directory fits the bytes and that FreeType opens, with
  // glyphs, outlines, a character map and design units in range. The reason in error when not.
  static bool IsValidFont(std::span<const uint8_t> bytes, std::string& error);

  std::span<const uint8_t> bytes() const { return bytes_; }

 protected:
  void ReleaseData() override {
    bytes_.clear();
    bytes_.shrink_to_fit();
  }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace Engine
