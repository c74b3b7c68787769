/*
 * Maps texture assets to GL textures, creating and refreshing them as they are asked for. A lookup
 * finds the entry by instance id and uploads when there is no GL texture yet or the picture's
 * apply count has moved on. Render texture descriptions bypass the entries and give their target's
 * colour texture. Entries hold only a weak link to the picture's life, so they do not keep it
 * alive, and Sweep removes those whose picture is gone.
 */
#include "engine/render/TextureCache.h"

#include <unordered_map>

#include "engine/assets/RenderTextureDescription.h"
#include "engine/assets/Texture2D.h"
#include "engine/render/Gl.h"
#include "engine/render/GlContext.h"
#include "engine/render/GlObjects.h"
#include "engine/render/RenderTarget.h"

namespace Engine {

namespace {
struct Entry {
  std::weak_ptr<LifeToken> life;
  GLuint name = 0;
  // Starts at the largest value, which no apply count reaches in practice, so a new entry never
  // looks up to date.
  uint64_t applied = ~uint64_t{0};
  int width = -1, height = -1;
  TextureFormat format = TextureFormat::RGBA32;
};
struct CacheState {
  std::unordered_map<int32_t, Entry> entries;  // by instance id, never reused
  uint64_t uploads = 0;
};
// Lives as long as the process, as the context does.
CacheState& State() {
  static auto* state = new CacheState;
  return *state;
}

// A token can outlast its picture while something else holds it, so both the token and its flag
// are checked.
bool Alive(const Entry& e) {
  auto life = e.life.lock();
  return life && life->alive;
}

void Upload(Entry& e, const Texture2D& t, bool alpha) {
  bool fresh = e.name == 0;
  if (fresh) {
    glGenTextures(1, &e.name);
    GlObjects::Created();
  }
  // An upload leaves this texture bound to the active unit, while a lookup that finds it current
  // binds nothing.
  glBindTexture(GL_TEXTURE_2D, e.name);
  GLenum internal = GL_RGBA8, format = GL_RGBA;
  switch (t.format()) {
    case TextureFormat::RGBA32:
      break;
    case TextureFormat::RGB24:
      internal = GL_RGB8, format = GL_RGB;
      break;
    case TextureFormat::R8:
      internal = GL_R8, format = GL_RED;
      break;
  }
  // Rows are tightly packed: an RGB24 row of 3 pixels is 9 bytes, and the default alignment of 4
  // would step 12.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  auto data = t.GetRawTextureData();
  int w = t.width(), h = t.height();
  bool hasPixels = w > 0 && h > 0 && !data.empty();
  // A picture without pixels becomes a single zero texel, so there is still a valid texture to
  // sample.
  if (!hasPixels) w = h = 1;
  static const uint8_t kNone[4] = {0, 0, 0, 0};
  // Storage is reused only when size and format both match; otherwise it is allocated anew.
  if (!fresh && w == e.width && h == e.height && t.format() == e.format)
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, format, GL_UNSIGNED_BYTE, hasPixels ? data.data() : kNone);
  else
    glTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, format, GL_UNSIGNED_BYTE, hasPixels ? data.data() : kNone);
  bool mips = t.mipChain() || t.filterMode == FilterMode::Trilinear;
  if (mips) glGenerateMipmap(GL_TEXTURE_2D);
  GLint mag = t.filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
  // Only the minifying filter may name mipmaps; GL rejects such a value for magnifying. Without
  // mipmaps both filters are the same.
  GLint min = !mips ? mag : t.filterMode == FilterMode::Trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
  if (mips && t.filterMode == FilterMode::Point) min = GL_NEAREST_MIPMAP_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
  GLint wrap = t.wrapMode == TextureWrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  // Red is routed to alpha and the colours read as 1, so a coverage byte of 128 samples as white
  // at about half alpha.
  if (alpha && t.format() == TextureFormat::R8) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
  }
  e.width = w;
  e.height = h;
  e.format = t.format();
  // Recording the count lets Lookup skip the upload until Apply is called again.
  e.applied = t.applyCount();
  ++State().uploads;
}

unsigned Lookup(const Texture2D& t, bool alpha) {
  GlContext::Ensure();
  // A picture drawn both ways keeps one GL texture per way.
  int32_t key = alpha ? -t.GetInstanceID() : t.GetInstanceID();
  // A missing key inserts a blank entry here, and its name of 0 marks it as new below.
  Entry& e = State().entries[key];
  if (e.name == 0) e.life = t.Life();
  if (e.name == 0 || e.applied != t.applyCount()) Upload(e, t, alpha);
  return e.name;
}
}  // namespace

unsigned TextureCache::Get(const Texture2D& texture) { return Lookup(texture, false); }
unsigned TextureCache::GetAlpha(const Texture2D& texture) { return Lookup(texture, true); }

// A null asset fails both casts and so ends at the white texture.
unsigned TextureCache::Get(const Asset* asset) {
  if (auto* t = dynamic_cast<const Texture2D*>(asset)) return Get(*t);
  if (auto* d = dynamic_cast<const RenderTextureDescription*>(asset)) return RenderTarget::Of(*d).ColorTexture();
  return White();
}

unsigned TextureCache::White() { return Get(*Texture2D::whiteTexture()); }

// A picture drawn both ways has two entries, each with its own life link, so both are removed.
// Erasing returns the next entry, which keeps the walk valid.
void TextureCache::Sweep() {
  auto& entries = State().entries;
  for (auto it = entries.begin(); it != entries.end();) {
    if (Alive(it->second)) {
      ++it;
      continue;
    }
    if (it->second.name) {
      glDeleteTextures(1, &it->second.name);
      GlObjects::Deleted();
    }
    it = entries.erase(it);
  }
}

uint64_t TextureCache::UploadCount() { return State().uploads; }

}  // namespace Engine
