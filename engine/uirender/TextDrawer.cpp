/*
 * Keeps one laid-out mesh per text, keyed by instance ID, beside the glyph atlas and the texture
 * made from it, all in one process-wide state. Layout compares a text's inputs and the atlas
 * generation with the stored copy and lays the text out again on a difference, which may add
 * glyphs to the atlas. AtlasTexture brings the texture up to the atlas's version, so ask for it
 * after the layouts whose glyphs it has to hold. Sweep drops the entries of dead texts.
 */
#include "engine/uirender/TextDrawer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/assets/Texture2D.h"
#include "engine/core/Log.h"
#include "engine/render/TextureCache.h"
#include "engine/text/FontFace.h"
#include "engine/text/TextLayout.h"
#include "engine/ui/Text.h"

namespace Engine {

namespace {
struct Cached {
  // Held weakly, so an entry does not keep the text's token alive and Sweep can tell that the text
  // is gone.
  std::weak_ptr<LifeToken> life;
  std::string text;
  Rect rect;
  float pixelsPerUnit = 1;
  int fontSize = 0;
  float lineSpacing = 0;
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontal = HorizontalWrapMode::Wrap;
  VerticalWrapMode vertical = VerticalWrapMode::Truncate;
  bool bestFit = false;
  int bestFitMin = 0, bestFitMax = 0;
  Color color;
  const Font* font = nullptr;
  // All bits set, so a new entry differs from any lower atlas generation and is laid out on first
  // use.
  uint64_t generation = ~uint64_t{0};
  TextMesh mesh;
};
struct DrawerState {
  GlyphAtlas atlas;
  std::shared_ptr<Texture2D> texture;
  uint64_t uploadedVersion = ~uint64_t{0};
  std::unordered_map<int32_t, Cached> layouts;
};
// Lives as long as the process, as the GL texture of its atlas does.
DrawerState& State() {
  static auto* state = new DrawerState;
  return *state;
}

// The string is compared last, so a difference in a cheaper field ends the check before it. The
// font is compared by address.
bool Same(const Cached& c, const Text& t, Rect rect, float ppu, uint64_t generation) {
  return c.generation == generation && c.rect == rect && c.pixelsPerUnit == ppu && c.fontSize == t.GetFontSize() &&
         c.lineSpacing == t.GetLineSpacing() && c.alignment == t.GetAlignment() &&
         c.horizontal == t.GetHorizontalOverflow() && c.vertical == t.GetVerticalOverflow() &&
         c.bestFit == t.GetResizeTextForBestFit() && c.bestFitMin == t.GetResizeTextMinSize() &&
         c.bestFitMax == t.GetResizeTextMaxSize() && c.color == t.GetColor() && c.font == t.GetFont().get() &&
         c.text == t.GetText();
}
}  // namespace

GlyphAtlas& TextDrawer::Atlas() { return State().atlas; }

const TextMesh& TextDrawer::Layout(const Text& text, Rect rect, float pixelsPerUnit) {
  auto& s = State();
  // A new text gets an empty entry here. Map entries stay put when others are added, so the
  // returned mesh holds until this text is laid out again or swept.
  Cached& c = s.layouts[text.GetInstanceID()];
  if (Same(c, text, rect, pixelsPerUnit, s.atlas.generation())) return c.mesh;
  c.life = text.Life();
  c.text = text.GetText();
  c.rect = rect;
  c.pixelsPerUnit = pixelsPerUnit;
  c.fontSize = text.GetFontSize();
  c.lineSpacing = text.GetLineSpacing();
  c.alignment = text.GetAlignment();
  c.horizontal = text.GetHorizontalOverflow();
  c.vertical = text.GetVerticalOverflow();
  c.bestFit = text.GetResizeTextForBestFit();
  c.bestFitMin = text.GetResizeTextMinSize();
  c.bestFitMax = text.GetResizeTextMaxSize();
  c.color = text.GetColor();
  c.font = text.GetFont().get();
  c.mesh = TextMesh{};
  const std::vector<std::shared_ptr<FontFace>> chain = FontFace::ChainForFont(text.GetFont());
  // These are bare pointers; chain owns the faces and has to outlive the layout call.
  std::vector<FontFace*> faces;
  for (const auto& face : chain) faces.push_back(face.get());
  c.mesh = TextLayout::Layout(text.GetTextSettings(rect, pixelsPerUnit), faces, s.atlas);
  // Laying out may have grown the atlas; the layout belongs to the generation it was made at.
  c.generation = c.mesh.atlasGeneration;
  return c.mesh;
}

unsigned TextDrawer::AtlasTexture() {
  auto& s = State();
  const GlyphAtlas& atlas = s.atlas;
  if (!s.texture || s.uploadedVersion != atlas.version() || s.texture->width() != atlas.width() ||
      s.texture->height() != atlas.height()) {
    // A change of size needs a new texture, while new glyphs at the same size only refill the
    // existing one.
    if (!s.texture || s.texture->width() != atlas.width() || s.texture->height() != atlas.height()) {
      s.texture = std::make_shared<Texture2D>(atlas.width(), atlas.height(), TextureFormat::R8);
      s.texture->SetName("glyph atlas");
      s.texture->wrapMode = TextureWrapMode::Clamp;
    }
    // The atlas's first row goes first, so its UVs (v down from that row) sample it directly.
    auto raw = s.texture->GetRawTextureData();
    auto pixels = atlas.pixels();
    std::memcpy(raw.data(), pixels.data(), std::min(raw.size(), pixels.size()));
    s.texture->Apply();
    s.uploadedVersion = atlas.version();
  }
  return TextureCache::GetAlpha(*s.texture);
}

void TextDrawer::Sweep() {
  std::erase_if(State().layouts, [](const auto& kv) {
    // The token may still be held elsewhere after the text has died, so its alive flag is checked
    // as well.
    auto life = kv.second.life.lock();
    return !life || !life->alive;
  });
}

}  // namespace Engine
