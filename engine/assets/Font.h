#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Asset.h"

namespace Engine {

// A TrueType (or OpenType with TrueType outlines) font, kept as its file's bytes for the text
// renderer, with the fonts that draw the characters it lacks (tried in order).
class Font : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Font;
  Font(std::string name, std::vector<uint8_t> bytes, std::vector<std::shared_ptr<Font>> fallbacks = {});
  AssetKind Kind() const override { return kKind; }

  // A font payload is the font file's bytes, or, for a font that names fallbacks, kPayloadMagic,
  // a 4-byte big-endian length, that many bytes of JSON {"fallbacks": [asset names]} and then the
  // font file's bytes.
  static constexpr std::string_view kPayloadMagic = "VFNT";
  static constexpr size_t kMaxFallbacks = 8;
  static std::vector<uint8_t> EncodePayload(std::span<const uint8_t> fontBytes,
                                            const std::vector<std::string>& fallbacks);
  // Splits a payload into the fallbacks' names and the font bytes (a view into payload); false
  // with the reason when the header is malformed or names more than kMaxFallbacks fonts.
  static bool DecodePayload(std::span<const uint8_t> payload, std::vector<std::string>& fallbacks,
                            std::span<const uint8_t>& fontBytes, std::string& error);

  // Whether bytes hold a font the text renderer takes: a TrueType or OpenType font (or a
  // collection of them) whose table directory fits the bytes and that FreeType opens, with
  // glyphs, outlines, a character map and design units in range. The reason in error when not.
  static bool IsValidFont(std::span<const uint8_t> bytes, std::string& error);

  std::span<const uint8_t> bytes() const { return bytes_; }
  const std::vector<std::shared_ptr<Font>>& fallbacks() const { return fallbacks_; }

 protected:
  void ReleaseData() override {
    bytes_.clear();
    bytes_.shrink_to_fit();
    fallbacks_.clear();
  }

 private:
  std::vector<uint8_t> bytes_;
  std::vector<std::shared_ptr<Font>> fallbacks_;
};

}  // namespace Engine
