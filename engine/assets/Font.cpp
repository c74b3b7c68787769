#include "engine/assets/Font.h"

#include <stb_truetype.h>

namespace Engine {

Font::Font(std::string name, std::vector<uint8_t> bytes) : Asset(std::move(name)), bytes_(std::move(bytes)) {}

namespace {
uint32_t U32(const uint8_t* p) { return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]; }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// stb_truetype trusts the file's table directory; check every range it reads while setting up
// before handing the bytes over.
bool CheckTables(std::span<const uint8_t> bytes, uint32_t start, std::string& error) {
  const uint64_t size = bytes.size();
  if (uint64_t{start} + 12 > size) {
    error = "the font's table directory is cut off";
    return false;
  }
  const uint8_t* d = bytes.data();
  uint32_t version = U32(d + start);
  if (version != 0x00010000 && version != 0x74727565 /* true */ && version != 0x4F54544F /* OTTO */) {
    error = "not a TrueType font";
    return false;
  }
  uint16_t tables = U16(d + start + 4);
  if (uint64_t{start} + 12 + uint64_t{tables} * 16 > size) {
    error = "the font's table directory is cut off";
    return false;
  }
  struct Need {
    uint32_t tag;
    uint32_t minSize;
    bool required;
    bool found = false;
    uint32_t offset = 0, length = 0;
  } needs[] = {{0x636D6170, 4, true}, {0x68656164, 54, true}, {0x68686561, 36, true},
               {0x686D7478, 0, true}, {0x6D617870, 6, false}};
  for (uint16_t i = 0; i < tables; ++i) {
    const uint8_t* rec = d + start + 12 + 16 * i;
    uint32_t offset = U32(rec + 8), length = U32(rec + 12);
    if (uint64_t{offset} + length > size) {
      error = "a font table lies outside the file";
      return false;
    }
    for (auto& n : needs)
      if (n.tag == U32(rec)) {
        n.found = true;
        n.offset = offset;
        n.length = length;
      }
  }
  for (auto& n : needs) {
    if (!n.found && n.required) {
      error = "the font lacks a required table";
      return false;
    }
    if (n.found && n.length < n.minSize) {
      error = "a font table is too short";
      return false;
    }
  }
  const Need& cmap = needs[0];
  if (4 + uint64_t{U16(d + cmap.offset + 2)} * 8 > cmap.length) {
    error = "the font's character map is cut off";
    return false;
  }
  return true;
}
}  // namespace

bool Font::IsValidFont(std::span<const uint8_t> bytes, std::string& error) {
  if (bytes.size() < 12) {
    error = "too short for a TrueType font";
    return false;
  }
  uint32_t start = 0;
  if (U32(bytes.data()) == 0x74746366 /* ttcf: a collection, use its first font */) {
    if (bytes.size() < 16) {
      error = "the font collection header is cut off";
      return false;
    }
    start = U32(bytes.data() + 12);
  }
  if (!CheckTables(bytes, start, error)) return false;
  stbtt_fontinfo info;
  if (!stbtt_InitFont(&info, bytes.data(), static_cast<int>(start))) {
    error = "not a TrueType font (its tables cannot be read)";
    return false;
  }
  return true;
}

}  // namespace Engine
