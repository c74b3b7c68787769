/*
 * Turns font bytes into line metrics, glyph bitmaps and shaped glyph runs: FreeType measures and
 * draws, HarfBuzz shapes, both over one copy of the bytes. Load builds a face, ForFont caches one
 * per Font and falls back to the default face, and ChainForFont lines up the faces of a font and
 * its fallbacks. One mutex guards the caches. Rasterize and Shape change state held in the face
 * and take no lock, so calls on the same face must not overlap.
 */
#include "engine/text/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

#include "engine/assets/Font.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"

namespace Engine {

// Load fills this in step by step. A null member means that step was not reached, which lets the
// destructor clean up after an early return at any point.
struct FontFace::Impl {
  std::vector<uint8_t> bytes;  // FreeType and HarfBuzz both read these; they must outlive both
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  hb_blob_t* blob = nullptr;
  hb_face_t* hbFace = nullptr;
  hb_font_t* hbFont = nullptr;
  hb_buffer_t* buffer = nullptr;
  int pixelSize = 0;  // the size FreeType is set to

  // Users go before what they use: the HarfBuzz font, its face, then the blob, and the FreeType
  // face before its library. The bytes are still there throughout, since members are destroyed
  // only after this body.
  ~Impl() {
    if (buffer) hb_buffer_destroy(buffer);
    if (hbFont) hb_font_destroy(hbFont);
    if (hbFace) hb_face_destroy(hbFace);
    if (blob) hb_blob_destroy(blob);
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }

  bool SetPixelSize(int size) {
    if (size == pixelSize) return true;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) return false;
    // Recorded only on success, so a size FreeType refused is tried again instead of being taken
    // as set.
    pixelSize = size;
    return true;
  }
};

namespace {
std::atomic<uint64_t> nextFaceId{1};

// FreeType can be built without its error texts; the lookup then gives null and the number is
// reported.
std::string FreeTypeError(FT_Error e) {
  const char* text = FT_Error_String(e);
  return text ? fmt::format("FreeType: {0}", text) : fmt::format("FreeType error {0}", e);
}
}  // namespace

// Ids count up from 1 and are not reused, so they tell a new face from a dead one that had the
// same address. The counter is atomic because Load runs without a lock.
FontFace::FontFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)), id_(nextFaceId++) {}
FontFace::~FontFace() = default;

int FontFace::ClampPixelSize(int pixelSize) { return std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize); }

std::shared_ptr<FontFace> FontFace::Load(std::span<const uint8_t> bytes, std::string& error) {
  // The rule bundles check font payloads by; it opens the bytes with FreeType too.
  if (!Font::IsValidFont(bytes, error)) return nullptr;
  auto impl = std::make_unique<Impl>();
  // The face keeps its own copy, so the caller may drop its bytes once Load returns.
  impl->bytes.assign(bytes.begin(), bytes.end());
  if (FT_Init_FreeType(&impl->library) != 0) {
    error = "FreeType cannot start";
    return nullptr;
  }
  FT_Error e =
      FT_New_Memory_Face(impl->library, impl->bytes.data(), static_cast<FT_Long>(impl->bytes.size()), 0, &impl->face);
  if (e != 0) {
    impl->face = nullptr;
    error = fmt::format("not a font FreeType can read ({0})", FreeTypeError(e));
    return nullptr;
  }
  const FT_Face face = impl->face;
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);  // a symbol-only map stays selected otherwise

  // Read-only mode without a destroy callback makes HarfBuzz read the bytes in place and leaves
  // their ownership with Impl.
  impl->blob = hb_blob_create(reinterpret_cast<const char*>(impl->bytes.data()),
                              static_cast<unsigned>(impl->bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  impl->hbFace = hb_face_create(impl->blob, 0);
  impl->hbFont = hb_font_create(impl->hbFace);
  impl->buffer = hb_buffer_create();
  // HarfBuzz reports a failed creation with an inert object, not null, so a null check would miss
  // it.
  if (!hb_buffer_allocation_successful(impl->buffer)) {
    error = "HarfBuzz cannot start";
    return nullptr;
  }
  return std::shared_ptr<FontFace>(new FontFace(std::move(impl)));
}

std::shared_ptr<FontFace> FontFace::LoadFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = fmt::format("the font file {0} cannot be opened", path);
    return nullptr;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto face = Load(bytes, error);
  if (!face) error = fmt::format("the font file {0}: {1}", path, error);
  return face;
}

namespace {
std::mutex cacheMutex;
// The reset clears FontFaces but not this face, which stays once loaded. After a failed load it is
// still null, so the next request tries the file again.
std::shared_ptr<FontFace>& DefaultFace() {
  static std::shared_ptr<FontFace> face;
  return face;
}
// The map's key is a bare address, which a new Font may get after the old one dies. The weak
// pointer tells the two apart without keeping the font alive.
struct FontEntry {
  std::weak_ptr<Font> font;
  std::shared_ptr<FontFace> face;
};
std::map<const Font*, FontEntry>& FontFaces() {
  static std::map<const Font*, FontEntry> faces;
  return faces;
}
// The static's initializer runs once, on the first call. The callback locks cacheMutex itself, so
// a reset must not run on a thread that already holds it.
void RegisterReset() {
  static bool registered = ResetRegistry::Add("FontFace", [] {
    std::lock_guard lock(cacheMutex);
    FontFaces().clear();
  });
  (void)registered;
}

// The caller must hold cacheMutex. The mutex is not recursive, so ForFont has to use this and not
// Default.
std::shared_ptr<FontFace> DefaultLocked(std::string& error) {
  auto& face = DefaultFace();
  if (!face) {
    face = FontFace::LoadFile(FontFace::kDefaultPath, error);
    if (!face)
      error = fmt::format("the default font DejaVu Sans is missing or broken (install fonts-dejavu-core): {0}", error);
  }
  return face;
}

// Every text of every frame asks for a face: say a missing default font once.
void LogMissingDefault(const std::string& error) {
  // A plain bool is enough because ForFont calls this with cacheMutex held.
  static bool logged = false;
  if (!logged) Log::Error(error);
  logged = true;
}
}  // namespace

std::shared_ptr<FontFace> FontFace::Default(std::string& error) {
  std::lock_guard lock(cacheMutex);
  return DefaultLocked(error);
}

std::shared_ptr<FontFace> FontFace::ForFont(const std::shared_ptr<Font>& font) {
  RegisterReset();
  std::lock_guard lock(cacheMutex);
  std::string error;
  if (!font) {
    auto face = DefaultLocked(error);
    if (!face) LogMissingDefault(error);
    return face;
  }
  auto& faces = FontFaces();
  auto it = faces.find(font.get());
  if (it != faces.end() && it->second.font.lock() == font) return it->second.face;
  // Dead fonts are swept only on a miss, which keeps hits cheap; their faces may linger until
  // then.
  std::erase_if(faces, [](const auto& entry) { return entry.second.font.expired(); });

  std::shared_ptr<FontFace> face = Load(font->bytes(), error);
  if (!face) {
    Log::WarningFormat("Font {0} cannot be read ({1}); drawing with DejaVu Sans", font->GetName(), error);
    error.clear();
    face = DefaultLocked(error);
    if (!face) LogMissingDefault(error);
  }
  // The default face is stored for an unreadable font too, so its bytes are not parsed and warned
  // about again on each request. With no face at all nothing is stored, and the next call starts
  // over.
  if (face) faces[font.get()] = FontEntry{font, face};
  return face;
}

namespace {
// Walks depth first: a font's own face, then each fallback with its whole subtree. The seen list
// ends cycles such as A to B to A, and fonts deeper than level 8 are left out.
void AddChain(const std::shared_ptr<Font>& font, int depth, std::vector<const Font*>& seen,
              std::vector<std::shared_ptr<FontFace>>& chain) {
  if (!font || depth > 8 || std::find(seen.begin(), seen.end(), font.get()) != seen.end()) return;
  seen.push_back(font.get());
  std::shared_ptr<FontFace> face = FontFace::ForFont(font);
  // Different fonts can share a face, as two unreadable ones both get the default. It then stands
  // at the first one's place, and ChainForFont does not add it again at the end.
  if (face && std::find(chain.begin(), chain.end(), face) == chain.end()) chain.push_back(face);
  for (const auto& fallback : font->fallbacks()) AddChain(fallback, depth + 1, seen, chain);
}
}  // namespace

// A null font gives just the default face. The chain is empty only when no face could be loaded at
// all.
std::vector<std::shared_ptr<FontFace>> FontFace::ChainForFont(const std::shared_ptr<Font>& font) {
  std::vector<std::shared_ptr<FontFace>> chain;
  std::vector<const Font*> seen;
  AddChain(font, 0, seen, chain);
  std::shared_ptr<FontFace> last = ForFont(nullptr);
  if (last && std::find(chain.begin(), chain.end(), last) == chain.end()) chain.push_back(last);
  return chain;
}

// Index 0 is the font's missing-glyph entry, so it means the character is not mapped.
bool FontFace::HasCharacter(uint32_t codepoint) const { return FT_Get_Char_Index(impl_->face, codepoint) != 0; }

std::string FontFace::familyName() const { return impl_->face->family_name ? impl_->face->family_name : ""; }
int FontFace::glyphCount() const { return static_cast<int>(impl_->face->num_glyphs); }
int FontFace::unitsPerEm() const { return impl_->face->units_per_EM; }

FaceMetrics FontFace::Metrics(int pixelSize) const {
  const FT_Face face = impl_->face;
  const float size = static_cast<float>(ClampPixelSize(pixelSize));
  const float upem = face->units_per_EM;
  float ascender = face->ascender, descender = face->descender, height = face->height;
  // A hostile or careless font can claim anything; keep the line within sane bounds.
  if (ascender <= 0 || ascender > 4 * upem || descender > 0 || descender < -4 * upem) {
    ascender = 0.8f * upem;
    descender = -0.2f * upem;
  }
  // The descender is negative, so subtracting it adds its depth. With 1000 units per em, ascender
  // 1200, descender -300 and height 0, the height becomes 1500; at size 20 the result is 24, -6
  // and 30.
  if (height < ascender - descender || height > 8 * upem) height = ascender - descender;
  return {ascender * size / upem, descender * size / upem, height * size / upem};
}

GlyphBitmap FontFace::Rasterize(uint32_t glyphIndex, int pixelSize) {
  GlyphBitmap bitmap;
  const int size = ClampPixelSize(pixelSize);
  const FT_Face face = impl_->face;
  if (glyphIndex >= static_cast<uint32_t>(face->num_glyphs) || !impl_->SetPixelSize(size)) return bitmap;
  // Embedded bitmaps are skipped so that the slot holds an outline, whose box can be measured
  // before any pixels are allocated.
  if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0) return bitmap;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return bitmap;
  // Ink far outside the em (a hostile outline) would cost a huge bitmap: draw nothing.
  FT_BBox box;
  FT_Outline_Get_CBox(&slot->outline, &box);
  // Box coordinates are in 1/64 pixel. At size 20 the limit is 96 pixels, so an outline 6400 units
  // wide, or 100 pixels, is not drawn.
  const double limit = 4.0 * size + 16;
  if ((box.xMax - box.xMin) / 64.0 > limit || (box.yMax - box.yMin) / 64.0 > limit) return bitmap;
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0) return bitmap;
  const FT_Bitmap& b = slot->bitmap;
  if (b.pixel_mode != FT_PIXEL_MODE_GRAY || b.width == 0 || b.rows == 0 || !b.buffer) return bitmap;
  bitmap.width = static_cast<int>(b.width);
  bitmap.height = static_cast<int>(b.rows);
  bitmap.left = slot->bitmap_left;
  bitmap.top = slot->bitmap_top;
  bitmap.pixels.resize(size_t(bitmap.width) * bitmap.height);
  // Source rows may be padded beyond the width, while the result is packed tightly, so rows are
  // copied one at a time.
  const int pitch = std::abs(b.pitch);
  for (int row = 0; row < bitmap.height; ++row) {
    // A negative pitch means the buffer runs bottom row first.
    const int source = b.pitch >= 0 ? row : bitmap.height - 1 - row;
    std::copy_n(b.buffer + size_t(source) * pitch, bitmap.width, bitmap.pixels.data() + size_t(row) * bitmap.width);
  }
  return bitmap;
}

std::vector<ShapedGlyph> FontFace::Shape(std::span<const uint32_t> text, size_t start, size_t length, int pixelSize,
                                         bool rightToLeft, uint32_t scriptTag) {
  std::vector<ShapedGlyph> glyphs;
  if (length == 0 || start + length > text.size()) return glyphs;
  const int size = ClampPixelSize(pixelSize);
  hb_buffer_t* buffer = impl_->buffer;
  hb_buffer_clear_contents(buffer);
  // The whole text is passed along with the run's range, so letters at the run's edges are shaped
  // with their neighbours in view, as joining scripts need. Clusters therefore index the whole
  // text, not the run.
  hb_buffer_add_codepoints(buffer, text.data(), static_cast<int>(text.size()), static_cast<unsigned>(start),
                           static_cast<int>(length));
  hb_buffer_set_direction(buffer, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  if (scriptTag != 0) hb_buffer_set_script(buffer, hb_script_from_iso15924_tag(scriptTag));
  // Fills in only what is still unset: the script when the tag is 0, and the language. The
  // direction set above stays.
  hb_buffer_guess_segment_properties(buffer);
  // Set on every call because one font serves all sizes. The factor of 64 makes positions come out
  // in 1/64 pixel, so an advance of 640 becomes 10 pixels below.
  hb_font_set_scale(impl_->hbFont, size * 64, size * 64);
  hb_font_set_ppem(impl_->hbFont, static_cast<unsigned>(size), static_cast<unsigned>(size));
  hb_shape(impl_->hbFont, buffer, nullptr, 0);

  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
  glyphs.reserve(count);
  // After shaping, the codepoint field holds a glyph index, the kind Rasterize takes, and no
  // longer a character.
  for (unsigned i = 0; i < count; ++i)
    glyphs.push_back({info[i].codepoint, info[i].cluster, pos[i].x_advance / 64.0f, pos[i].x_offset / 64.0f,
                      pos[i].y_offset / 64.0f});
  return glyphs;
}

}  // namespace Engine
