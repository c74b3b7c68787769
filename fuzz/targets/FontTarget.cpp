// Font bytes through the validating loader; a face that loads lays out mixed text (a ligature,
// a combining mark, CJK, right-to-left, bytes that are no UTF-8) at two sizes (the second by best
// fit), so shaping, line breaking, reordering and rasterising run on the hostile face.
#include "engine/text/FontFace.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextLayout.h"
#include "fuzz/FuzzSupport.h"

using namespace Engine;

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {
uint32_t U32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
void SetU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
}  // namespace

// Most mutants cut or grow the file, so a table ends past it and the directory check refuses
// them before FreeType reads a byte. Every other mutant gets its table records pulled back inside
// the file, so those reach the table parsers, the shaper and the rasteriser.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
  size = LLVMFuzzerMutate(data, size, maxSize);
  if (seed % 2 == 0 || size < 12) return size;
  size_t start = 0;
  if (U32(data) == 0x74746366 /* ttcf */ && size >= 16) start = U32(data + 12);
  if (start > size - 12) return size;
  const size_t tables = (size_t{data[start + 4]} << 8) | data[start + 5];
  for (size_t i = 0; i < tables && start + 12 + 16 * (i + 1) <= size; ++i) {
    uint8_t* record = data + start + 12 + 16 * i;
    uint32_t offset = U32(record + 8);
    if (offset >= size) SetU32(record + 8, offset = static_cast<uint32_t>(offset % size));
    if (uint64_t{offset} + U32(record + 12) > size) SetU32(record + 12, static_cast<uint32_t>(size - offset));
  }
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Quiet();
  std::string error;
  auto face = FontFace::Load({data, size}, error);
  // A refusal always says why.
  if (!face) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  GlyphAtlas atlas;
  TextSettings settings;
  settings.text =
      "office fi e\xCC\x81 \xE6\xBC\xA2\xE5\xAD\x97 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xFF\xC3( "
      "\xF0\x9F\x98\x80\nfoo";
  settings.rect = {0, 0, 120, 80};
  settings.resizeTextMinSize = 13;
  settings.resizeTextMaxSize = 48;
  for (int pixelSize : {13, 48}) {
    settings.fontSize = pixelSize;
    settings.resizeTextForBestFit = pixelSize == 48;  // sizes from 13 to 48 tried on the face
    const TextMesh mesh = TextLayout::Layout(settings, *face, atlas);
    if (atlas.width() > GlyphAtlas::kMaxSize || atlas.height() > GlyphAtlas::kMaxSize) __builtin_trap();
    // Every quad samples inside the atlas.
    for (const TextQuad& q : mesh.quads) {
      const bool inside = q.uvBottomLeft.x >= 0 && q.uvTopRight.x <= 1 && q.uvTopRight.y >= 0 && q.uvBottomLeft.y <= 1;
      if (!inside) __builtin_trap();
    }
  }
  face->Metrics(7);
  return 0;
}
