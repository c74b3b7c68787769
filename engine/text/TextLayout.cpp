#include "engine/text/TextLayout.h"

#include <hb.h>

#include <algorithm>
#include <cmath>

#include "engine/text/Utf8.h"

namespace Engine {

namespace {

// A shaped glyph in logical order, with what line breaking and placing need.
struct Glyph {
  ShapedGlyph shaped;
  bool rightToLeft = false;
};

struct Paragraph {
  std::vector<uint32_t> text;
  std::vector<Glyph> glyphs;
};

struct Line {
  const Paragraph* paragraph = nullptr;
  size_t begin = 0, end = 0;  // glyph range
  float width = 0;            // trailing spaces left out
};

bool IsSpace(uint32_t c) { return c == ' ' || c == 0x3000 || (c >= 0x2000 && c <= 0x200B) || c == 0x205F; }

bool IsCjk(uint32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0x20000 && c <= 0x3FFFF);
}

// Punctuation that must not start a line, and punctuation that must not end one.
bool IsCloser(uint32_t c) {
  constexpr uint32_t closers[] = {'.',    ',',    '!',    '?',    ';',    ':',    ')',    ']',    '}',    0x3001,
                                  0x3002, 0x3009, 0x300B, 0x300D, 0x300F, 0x3011, 0x3015, 0x3017, 0x3019, 0x301B,
                                  0x30FC, 0xFF01, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D};
  return std::find(std::begin(closers), std::end(closers), c) != std::end(closers);
}
bool IsOpener(uint32_t c) {
  constexpr uint32_t openers[] = {'(',    '[',    '{',    0x3008, 0x300A, 0x300C, 0x300E, 0x3010,
                                  0x3014, 0x3016, 0x3018, 0x301A, 0xFF08, 0xFF3B, 0xFF5B};
  return std::find(std::begin(openers), std::end(openers), c) != std::end(openers);
}

// Whether a line may break just before text[i].
bool BreakBefore(const std::vector<uint32_t>& text, size_t i) {
  if (i == 0 || i >= text.size()) return false;
  const uint32_t prev = text[i - 1], c = text[i];
  if (IsSpace(c)) return false;
  if (IsSpace(prev)) return true;
  return (IsCjk(prev) || IsCjk(c)) && !IsCloser(c) && !IsOpener(prev);
}

// Code points by paragraph: tabs become spaces, other control characters go (a carriage return
// before a line feed too).
std::vector<Paragraph> SplitParagraphs(std::string_view text) {
  std::vector<Paragraph> paragraphs(1);
  for (uint32_t c : Utf8::Decode(text)) {
    if (c == '\n' || c == 0x2028 || c == 0x2029) {
      paragraphs.emplace_back();
    } else if (c == '\t') {
      paragraphs.back().text.push_back(' ');
    } else if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0)) {
      paragraphs.back().text.push_back(c);
    }
  }
  return paragraphs;
}

// Runs of one script (common and inherited characters join the run they sit in), each shaped.
void Shape(Paragraph& p, FontFace& face, int size) {
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  size_t start = 0;
  hb_script_t script = HB_SCRIPT_COMMON;
  auto flush = [&](size_t end) {
    if (end <= start) return;
    const bool rtl = hb_script_get_horizontal_direction(script) == HB_DIRECTION_RTL;
    const uint32_t tag = script == HB_SCRIPT_COMMON ? 0 : hb_script_to_iso15924_tag(script);
    std::vector<ShapedGlyph> run = face.Shape(p.text, start, end - start, size, rtl, tag);
    if (rtl) std::reverse(run.begin(), run.end());  // logical order for line breaking
    for (const ShapedGlyph& g : run) p.glyphs.push_back({g, rtl});
  };
  for (size_t i = 0; i < p.text.size(); ++i) {
    const hb_script_t s = hb_unicode_script(unicode, p.text[i]);
    if (s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN || s == script) continue;
    if (script != HB_SCRIPT_COMMON) {
      flush(i);
      start = i;
    }
    script = s;
  }
  flush(p.text.size());
}

float Width(const Paragraph& p, size_t begin, size_t end) {
  while (end > begin && IsSpace(p.text[std::min<size_t>(p.glyphs[end - 1].shaped.cluster, p.text.size() - 1)])) --end;
  float w = 0;
  for (size_t g = begin; g < end; ++g) w += p.glyphs[g].shaped.advance;
  return w;
}

// Greedy lines: as many words as fit the width, a word wider than a line broken between its
// characters.
void BreakLines(const Paragraph& p, bool wrap, float width, std::vector<Line>& lines) {
  const auto& glyphs = p.glyphs;
  const size_t n = glyphs.size();
  auto cluster = [&](size_t g) { return std::min<size_t>(glyphs[g].shaped.cluster, p.text.size() - 1); };
  auto startsCluster = [&](size_t g) { return g == 0 || glyphs[g].shaped.cluster != glyphs[g - 1].shaped.cluster; };
  if (n == 0) {
    lines.push_back({&p, 0, 0, 0});
    return;
  }
  size_t start = 0;
  while (start < n) {
    size_t end = n, lastBreak = 0;
    float x = 0;
    for (size_t g = start; g < n; ++g) {
      if (g > start && startsCluster(g) && BreakBefore(p.text, cluster(g))) lastBreak = g;
      const bool space = IsSpace(p.text[cluster(g)]);
      if (wrap && !space && g > start && x + glyphs[g].shaped.advance > width + 0.01f) {
        if (lastBreak > start) {
          end = lastBreak;
        } else {
          end = g;
          while (end > start && !startsCluster(end)) --end;
          if (end == start) {  // one cluster wider than the line: it goes alone
            end = start + 1;
            while (end < n && !startsCluster(end)) ++end;
          }
        }
        break;
      }
      x += glyphs[g].shaped.advance;
    }
    lines.push_back({&p, start, end, Width(p, start, end)});
    start = end;
  }
}

float AlignedX(TextAnchor a, const Rect& rect, float lineWidth) {
  switch (a) {
    case TextAnchor::UpperCenter:
    case TextAnchor::MiddleCenter:
    case TextAnchor::LowerCenter:
      return rect.x + (rect.width - lineWidth) / 2;
    case TextAnchor::UpperRight:
    case TextAnchor::MiddleRight:
    case TextAnchor::LowerRight:
      return rect.xMax() - lineWidth;
    default:
      return rect.x;
  }
}

float BlockTop(TextAnchor a, const Rect& rect, float blockHeight) {
  switch (a) {
    case TextAnchor::MiddleLeft:
    case TextAnchor::MiddleCenter:
    case TextAnchor::MiddleRight:
      return rect.y + (rect.height + blockHeight) / 2;
    case TextAnchor::LowerLeft:
    case TextAnchor::LowerCenter:
    case TextAnchor::LowerRight:
      return rect.y + blockHeight;
    default:
      return rect.yMax();
  }
}

// The quads of one line from its pen start on the baseline; right-to-left stretches go back to
// visual order.
void PlaceLine(const Line& line, float penX, float baseline, const TextSettings& s, int size, FontFace& face,
               GlyphAtlas& atlas, TextMesh& mesh) {
  std::vector<const Glyph*> visual;
  visual.reserve(line.end - line.begin);
  for (size_t g = line.begin; g < line.end; ++g) visual.push_back(&line.paragraph->glyphs[g]);
  for (size_t i = 0; i < visual.size();) {
    size_t j = i;
    while (j < visual.size() && visual[j]->rightToLeft) ++j;
    std::reverse(visual.begin() + i, visual.begin() + j);
    i = j == i ? i + 1 : j;
  }
  float pen = penX;
  for (const Glyph* g : visual) {
    const AtlasGlyph a = atlas.Get(face, size, g->shaped.glyph);
    if (a.width > 0) {
      const float x0 = std::round(pen + g->shaped.xOffset) + a.left;
      const float top = baseline + std::round(g->shaped.yOffset) + a.top;
      TextQuad q;
      q.positionMin = {x0, top - a.height};
      q.positionMax = {x0 + a.width, top};
      q.uvBottomLeft = atlas.UV(float(a.x), float(a.y + a.height));
      q.uvTopRight = atlas.UV(float(a.x + a.width), float(a.y));
      q.color = s.color;
      mesh.quads.push_back(q);
    }
    pen += g->shaped.advance;
  }
  mesh.glyphCount += static_cast<int>(visual.size());
}

}  // namespace

TextMesh TextLayout::Layout(const TextSettings& settings, FontFace& face, GlyphAtlas& atlas) {
  TextSettings s = settings;
  // A rectangle of NaNs or infinities would spread them to every quad.
  for (float* v : {&s.rect.x, &s.rect.y, &s.rect.width, &s.rect.height})
    if (!std::isfinite(*v)) *v = 0;
  TextMesh mesh;
  mesh.atlasGeneration = atlas.generation();
  if (s.text.empty()) return mesh;
  const float scale =
      std::isfinite(s.pixelsPerUnit) && s.pixelsPerUnit > 0 ? std::clamp(s.pixelsPerUnit, 1 / 16.0f, 16.0f) : 1.0f;
  const int size = static_cast<int>(std::lround(
      std::clamp(float(s.fontSize) * scale, float(FontFace::kMinPixelSize), float(FontFace::kMaxPixelSize))));
  const float spacing = std::isfinite(s.lineSpacing) ? std::clamp(s.lineSpacing, 0.0f, 100.0f) : 1.0f;
  const bool wrap = s.horizontalOverflow != HorizontalWrapMode::Overflow;
  // Lines are laid out in pixels from the rectangle's corner, so glyphs land on whole pixels.
  const Rect box{0, 0, std::max(s.rect.width, 0.0f) * scale, std::max(s.rect.height, 0.0f) * scale};

  std::vector<Paragraph> paragraphs = SplitParagraphs(s.text);
  std::vector<Line> lines;
  float widest = 0;
  for (Paragraph& p : paragraphs) {
    Shape(p, face, size);
    widest = std::max(widest, Width(p, 0, p.glyphs.size()));
    BreakLines(p, wrap, box.width, lines);
  }

  const FaceMetrics m = face.Metrics(size);
  const float pitch = m.lineHeight * spacing;
  auto blockHeight = [&](size_t k) { return k == 0 ? 0.0f : (k - 1) * pitch + (m.ascender - m.descender); };
  mesh.preferredWidth = widest / scale;
  mesh.preferredHeight = blockHeight(lines.size()) / scale;
  size_t shown = lines.size();
  if (s.verticalOverflow == VerticalWrapMode::Truncate)
    while (shown > 0 && blockHeight(shown) > box.height + 0.01f) --shown;
  mesh.lineCount = static_cast<int>(shown);

  const float top = BlockTop(s.alignment, box, blockHeight(shown));
  // A glyph added may grow or clear the atlas, which makes the UVs placed before it stale:
  // place again (every glyph is cached by then, unless the atlas had to start over).
  for (int attempt = 0; attempt < 3; ++attempt) {
    const uint64_t generation = atlas.generation();
    mesh.quads.clear();
    mesh.glyphCount = 0;
    for (size_t i = 0; i < shown; ++i) {
      const float baseline = std::round(top - m.ascender - i * pitch);
      PlaceLine(lines[i], std::round(AlignedX(s.alignment, box, lines[i].width)), baseline, s, size, face, atlas, mesh);
    }
    if (atlas.generation() == generation) break;
  }
  for (TextQuad& q : mesh.quads) {
    q.positionMin = {s.rect.x + q.positionMin.x / scale, s.rect.y + q.positionMin.y / scale};
    q.positionMax = {s.rect.x + q.positionMax.x / scale, s.rect.y + q.positionMax.y / scale};
  }
  mesh.atlasGeneration = atlas.generation();
  return mesh;
}

}  // namespace Engine
