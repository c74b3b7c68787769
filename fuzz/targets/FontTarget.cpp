// Font bytes through the validating loader; a face that loads lays out mixed text (a ligature,
// a combining mark, CJK, right-to-left, bytes that are no UTF-8) at two sizes, so shaping and
// rasterising run on the hostile face.
#include "engine/text/FontFace.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextLayout.h"
#include "fuzz/FuzzSupport.h"

using namespace Engine;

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
  for (int pixelSize : {13, 48}) {
    settings.fontSize = pixelSize;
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
