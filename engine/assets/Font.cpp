/*
 * Packs and unpacks font payloads, and checks that font bytes can be used. Encoding and decoding
 * mirror each other, and fallbacks appear there only as names, while a Font holds the fonts
 * themselves. Validation goes from the raw table directory to a face opened in a short-lived
 * FreeType library, and stops at the first failure with its reason.
 */
#include "engine/assets/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/core/Log.h"

namespace Engine {

Font::Font(std::string name, std::vector<uint8_t> bytes, std::vector<std::shared_ptr<Font>> fallbacks)
    : Asset(std::move(name)), bytes_(std::move(bytes)), fallbacks_(std::move(fallbacks)) {}

std::vector<uint8_t> Font::EncodePayload(std::span<const uint8_t> fontBytes,
                                         const std::vector<std::string>& fallbacks) {
  if (fallbacks.empty()) return {fontBytes.begin(), fontBytes.end()};
  const std::string header = nlohmann::json{{"fallbacks", fallbacks}}.dump();
  std::vector<uint8_t> payload(kPayloadMagic.begin(), kPayloadMagic.end());
  const auto length = static_cast<uint32_t>(header.size());
  // Highest byte first: a header of 300 bytes is written as 0, 0, 1, 44.
  for (int shift : {24, 16, 8, 0}) payload.push_back(static_cast<uint8_t>(length >> shift));
  payload.insert(payload.end(), header.begin(), header.end());
  payload.insert(payload.end(), fontBytes.begin(), fontBytes.end());
  return payload;
}

bool Font::DecodePayload(std::span<const uint8_t> payload, std::vector<std::string>& fallbacks,
                         std::span<const uint8_t>& fontBytes, std::string& error) {
  fallbacks.clear();
  // An unmarked payload is all font, so this is already the answer for the early return. After a
  // failure neither output is meaningful: fallbacks may hold the names read before the bad one.
  fontBytes = payload;
  const size_t magic = kPayloadMagic.size();
  // No tag that CheckTableDirectory accepts equals the magic, so a bare font it would take is not
  // mistaken for a header.
  if (payload.size() < magic || !std::equal(kPayloadMagic.begin(), kPayloadMagic.end(), payload.begin())) return true;
  if (payload.size() < magic + 4) {
    error = "the font's fallback header is cut off";
    return false;
  }
  const uint64_t length = (uint64_t{payload[magic]} << 24) | (uint64_t{payload[magic + 1]} << 16) |
                          (uint64_t{payload[magic + 2]} << 8) | payload[magic + 3];
  // The size check above keeps this subtraction from wrapping. A payload of 100 bytes leaves room
  // for a header of at most 92.
  if (length > payload.size() - magic - 4) {
    error = "the font's fallback header runs past the payload";
    return false;
  }
  const auto header = payload.subspan(magic + 4, length);
  // The last argument turns exceptions off; broken JSON comes back as a discarded value, which is
  // tested below.
  const nlohmann::json json = nlohmann::json::parse(header.begin(), header.end(), nullptr, false);
  const auto list = json.is_object() ? json.find("fallbacks") : json.end();
  if (json.is_discarded() || !json.is_object() || list == json.end() || !list->is_array()) {
    error = "the font's fallback header is not {\"fallbacks\": [names]}";
    return false;
  }
  if (list->size() > kMaxFallbacks) {
    error = Log::Format("the font names {0} fallbacks (at most {1})", list->size(), kMaxFallbacks);
    return false;
  }
  for (const auto& name : *list) {
    if (!name.is_string()) {
      error = "a fallback font's name is not a text";
      return false;
    }
    fallbacks.push_back(name.get<std::string>());
  }
  // May be empty when nothing follows the header; IsValidFont reports that as an empty font.
  fontBytes = payload.subspan(magic + 4 + length);
  return true;
}

namespace {
// Reads four bytes without a bounds check, so callers compare against the size first.
uint32_t U32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// FreeType reads tables only when asked, so a cut-off file would load and fail later, glyph by
// glyph; check the table directory first. Other formats FreeType knows are not fonts we take.
bool CheckTableDirectory(std::span<const uint8_t> bytes, std::string& error) {
  const uint64_t size = bytes.size();
  const uint8_t* d = bytes.data();
  if (size == 0) {
    error = "the font is empty";
    return false;
  }
  if (size < 12) {
    error = "too short for a TrueType or OpenType font";
    return false;
  }
  // Held in 64 bits so that adding to an offset read from the file cannot wrap past the size
  // checks.
  uint64_t start = 0;
  if (U32(d) == 0x74746366 /* ttcf: a collection, its first font is used */) {
    if (size < 16 || U32(d + 8) == 0) {
      error = "the font collection's header is cut off";
      return false;
    }
    start = U32(d + 12);
    if (start + 12 > size) {
      error = "the font collection's first font lies past its end";
      return false;
    }
  }
  const uint32_t version = U32(d + start);
  if (version != 0x00010000 && version != 0x74727565 /* true */ && version != 0x4F54544F /* OTTO */) {
    error = "not a TrueType or OpenType font";
    return false;
  }
  const uint16_t tables = U16(d + start + 4);
  if (tables == 0) {
    error = "the font has no tables";
    return false;
  }
  // Each table has a 16-byte record after the 12-byte header: 10 tables from start 0 need 172
  // bytes.
  if (start + 12 + uint64_t{tables} * 16 > size) {
    error = "the font's table directory is cut off";
    return false;
  }
  for (uint16_t i = 0; i < tables; ++i) {
    const uint8_t* record = d + start + 12 + 16 * uint64_t{i};
    // Table offsets count from the start of the file, in a collection too, so start is not added.
    // The sum is 64-bit, and a table that ends exactly at the last byte passes.
    if (uint64_t{U32(record + 8)} + U32(record + 12) > size) {
      error = "the font is cut off (a table lies past its end)";
      return false;
    }
  }
  return true;
}

// FreeType's own texts for its errors (the library may be built without FT_Error_String's).
std::string FreeTypeError(FT_Error e) {
#undef FTERRORS_H_
// With these macros, including FT_ERRORS_H below expands to one code and text row per error. Its
// include guard is dropped so that it expands here even if it was read before.
#define FT_ERRORDEF(name, value, text) {value, text},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST }
  static const struct {
    int code;
    const char* text;
  } texts[] =
#include FT_ERRORS_H
      ;
  // FT_ERROR_BASE strips the module bits an error may carry, leaving the plain code the table
  // lists.
  for (const auto& t : texts)
    if (t.code == FT_ERROR_BASE(e) && t.text) return Log::Format("FreeType: {0}", t.text);
  return Log::Format("FreeType error {0}", e);
}

bool CheckFace(const FT_FaceRec_& face, std::string& error) {
  if (face.num_glyphs <= 0) {
    error = "the font has no glyphs";
    return false;
  }
  if (!FT_IS_SCALABLE(&face)) {
    error = "the font has no outlines (only bitmaps)";
    return false;
  }
  // Outside the range TrueType allows, scaling breaks down.
  if (face.units_per_EM < 16 || face.units_per_EM > 16384) {
    error = Log::Format("the font's design grid ({0} units per em) is out of range", face.units_per_EM);
    return false;
  }
  // Without a character map no character could be matched to a glyph.
  if (face.num_charmaps <= 0) {
    error = "the font has no character map";
    return false;
  }
  return true;
}
}  // namespace

bool Font::IsValidFont(std::span<const uint8_t> bytes, std::string& error) {
  if (!CheckTableDirectory(bytes, error)) return false;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    error = "FreeType cannot start";
    return false;
  }
  FT_Face face = nullptr;
  // FreeType reads from bytes without copying, so they must outlive the face. Index 0 is the first
  // font, the one whose directory was checked in a collection.
  const FT_Error e = FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face);
  bool valid = false;
  if (e != 0)
    error = Log::Format("not a font FreeType can read ({0})", FreeTypeError(e));
  else
    valid = CheckFace(*face, error);
  // A face exists only if opening succeeded, and it has to go before the library that owns it.
  if (e == 0) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return valid;
}

}  // namespace Engine
