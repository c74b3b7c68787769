#include "engine/text/TextLayout.h"

#include <fribidi.h>
#include <hb.h>
#include <linebreak.h>

#include <algorithm>
#include <cmath>

#include "engine/text/Utf8.h"

namespace Engine {

namespace {

// A shaped glyph in logical order, with what line breaking and placing need.
struct Glyph {
  ShapedGlyph shaped;
  uint8_t face = 0;   // index into the face chain
  uint8_t level = 0;  // bidirectional embedding level (odd: right to left)
};

struct Paragraph {
  std::vector<uint32_t> text;
  std::vector<uint8_t> levels;  // per character
  uint8_t baseLevel = 0;
  std::vector<char> breaks;  // per character: what may follow it (libunibreak's LINEBREAK_*)
  std::vector<Glyph> glyphs;
};

struct Line {
  const Paragraph* paragraph = nullptr;
  size_t begin = 0, end = 0;  // glyph range
  float width = 0;            // trailing spaces left out
};

bool IsSpace(uint32_t c) { return c == ' ' || c == 0x3000 || (c >= 0x2000 && c <= 0x200B) || c == 0x205F; }

// Characters that belong to the grapheme before them: marks, joiners and what a joiner joins,
// variation selectors, emoji modifiers and tags. A line never breaks before one, and one takes
// the face of the character it follows.
bool ExtendsGrapheme(const std::vector<uint32_t>& text, size_t i) {
  if (i == 0) return false;
  const uint32_t c = text[i];
  if (c == 0x200D || text[i - 1] == 0x200D) return true;
  if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
      (c >= 0xE0020 && c <= 0xE007F))
    return true;
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
      return true;
    default:
      return false;
  }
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

// Embedding levels by the Unicode bidirectional algorithm; the base direction is the first
// strong character's (left to right when there is none).
void ResolveLevels(Paragraph& p) {
  const auto n = static_cast<FriBidiStrIndex>(p.text.size());
  p.levels.assign(p.text.size(), 0);
  p.baseLevel = 0;
  if (n == 0) return;
  std::vector<FriBidiCharType> types(p.text.size());
  std::vector<FriBidiBracketType> brackets(p.text.size());
  std::vector<FriBidiLevel> levels(p.text.size());
  fribidi_get_bidi_types(p.text.data(), n, types.data());
  fribidi_get_bracket_types(p.text.data(), n, types.data(), brackets.data());
  FriBidiParType direction = FRIBIDI_PAR_ON;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels.data()) == 0) return;
  p.baseLevel = FRIBIDI_IS_RTL(direction) ? 1 : 0;
  for (size_t i = 0; i < p.text.size(); ++i) p.levels[i] = static_cast<uint8_t>(levels[i]);
}

// Break opportunities by the Unicode line breaking algorithm.
void FindBreaks(Paragraph& p) {
  static const bool initialised = (init_linebreak(), true);
  (void)initialised;
  p.breaks.assign(p.text.size(), LINEBREAK_NOBREAK);
  if (!p.text.empty()) set_linebreaks_utf32(p.text.data(), p.text.size(), nullptr, p.breaks.data());
}

// The face of each character: the first in the chain that has its grapheme's first character;
// the first face, and so its missing-glyph box, when none has it.
std::vector<uint8_t> PickFaces(const Paragraph& p, std::span<FontFace* const> faces) {
  std::vector<uint8_t> picked(p.text.size(), 0);
  for (size_t i = 0; i < p.text.size(); ++i) {
    const uint32_t c = p.text[i];
    if (ExtendsGrapheme(p.text, i)) {
      picked[i] = picked[i - 1];
      continue;
    }
    for (size_t f = 0; f < faces.size(); ++f) {
      if (faces[f]->HasCharacter(c)) {
        picked[i] = static_cast<uint8_t>(f);
        break;
      }
    }
  }
  return picked;
}

// Runs of one face, script and level (common and inherited characters join the script of the
// run they sit in), each shaped by its face in its direction and kept in logical order.
void Shape(Paragraph& p, std::span<FontFace* const> faces, int size) {
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  const std::vector<uint8_t> picked = PickFaces(p, faces);
  size_t start = 0;
  hb_script_t script = HB_SCRIPT_COMMON;
  auto flush = [&](size_t end) {
    if (end <= start) return;
    const uint8_t level = p.levels[start];
    const bool rtl = (level & 1) != 0;
    const uint32_t tag = script == HB_SCRIPT_COMMON ? 0 : hb_script_to_iso15924_tag(script);
    std::vector<ShapedGlyph> run = faces[picked[start]]->Shape(p.text, start, end - start, size, rtl, tag);
    if (rtl) std::reverse(run.begin(), run.end());  // logical order for line breaking
    for (const ShapedGlyph& g : run) p.glyphs.push_back({g, picked[start], level});
  };
  for (size_t i = 0; i < p.text.size(); ++i) {
    const hb_script_t s = hb_unicode_script(unicode, p.text[i]);
    const bool neutral = s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
    const bool otherScript = !neutral && script != HB_SCRIPT_COMMON && s != script;
    if (i > start && (picked[i] != picked[start] || p.levels[i] != p.levels[start] || otherScript)) {
      flush(i);
      start = i;
      script = HB_SCRIPT_COMMON;
    }
    if (!neutral && script == HB_SCRIPT_COMMON) script = s;
  }
  flush(p.text.size());
}

size_t ClusterOf(const Paragraph& p, size_t g) {
  return std::min<size_t>(p.glyphs[g].shaped.cluster, p.text.size() - 1);
}

float Width(const Paragraph& p, size_t begin, size_t end) {
  while (end > begin && IsSpace(p.text[ClusterOf(p, end - 1)])) --end;
  float w = 0;
  for (size_t g = begin; g < end; ++g) w += p.glyphs[g].shaped.advance;
  return w;
}

// Greedy lines: as many words as fit the width (a line ends at a break opportunity), a word wider
// than a line broken at a grapheme boundary. Returns whether a word had to be broken.
bool BreakLines(const Paragraph& p, bool wrap, float width, std::vector<Line>& lines) {
  const auto& glyphs = p.glyphs;
  const size_t n = glyphs.size();
  // Where a glyph starts a new cluster and grapheme.
  auto startsGrapheme = [&](size_t g) {
    return g == 0 ||
           (glyphs[g].shaped.cluster != glyphs[g - 1].shaped.cluster && !ExtendsGrapheme(p.text, ClusterOf(p, g)));
  };
  auto mayBreakBefore = [&](size_t g) {
    const size_t c = ClusterOf(p, g);
    return c > 0 && startsGrapheme(g) && p.breaks[c - 1] == LINEBREAK_ALLOWBREAK;
  };
  if (n == 0) {
    lines.push_back({&p, 0, 0, 0});
    return false;
  }
  bool brokeWord = false;
  size_t start = 0;
  while (start < n) {
    size_t end = n, lastBreak = 0;
    float x = 0;
    for (size_t g = start; g < n; ++g) {
      if (g > start && mayBreakBefore(g)) lastBreak = g;
      const bool space = IsSpace(p.text[ClusterOf(p, g)]);
      if (wrap && !space && g > start && x + glyphs[g].shaped.advance > width + 0.01f) {
        if (lastBreak > start) {
          end = lastBreak;
        } else {
          brokeWord = true;
          end = g;
          while (end > start && !startsGrapheme(end)) --end;
          if (end == start) {  // one grapheme wider than the line: it goes alone
            end = start + 1;
            while (end < n && !startsGrapheme(end)) ++end;
          }
        }
        break;
      }
      x += glyphs[g].shaped.advance;
    }
    lines.push_back({&p, start, end, Width(p, start, end)});
    start = end;
  }
  return brokeWord;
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

// The line's glyphs in visual order: trailing spaces take the paragraph's level, then every
// stretch at a level or above is reversed, from the highest level down to the lowest odd one
// (the bidirectional algorithm's rules L1 and L2).
std::vector<const Glyph*> VisualOrder(const Line& line) {
  const Paragraph& p = *line.paragraph;
  std::vector<const Glyph*> visual;
  std::vector<uint8_t> levels;
  visual.reserve(line.end - line.begin);
  for (size_t g = line.begin; g < line.end; ++g) {
    visual.push_back(&p.glyphs[g]);
    levels.push_back(p.glyphs[g].level);
  }
  for (size_t i = levels.size(); i > 0 && IsSpace(p.text[ClusterOf(p, line.begin + i - 1)]); --i)
    levels[i - 1] = p.baseLevel;
  if (levels.empty()) return visual;
  const int highest = *std::max_element(levels.begin(), levels.end());
  const int lowestOdd = *std::min_element(levels.begin(), levels.end()) | 1;
  for (int level = highest; level >= lowestOdd; --level) {
    for (size_t i = 0; i < levels.size();) {
      if (levels[i] < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < levels.size() && levels[j] >= level) ++j;
      std::reverse(visual.begin() + i, visual.begin() + j);
      std::reverse(levels.begin() + i, levels.begin() + j);
      i = j;
    }
  }
  return visual;
}

// The quads of one line from its pen start on the baseline, in visual order.
void PlaceLine(const Line& line, float penX, float baseline, const TextSettings& s, int size,
               std::span<FontFace* const> faces, GlyphAtlas& atlas, TextMesh& mesh) {
  const std::vector<const Glyph*> visual = VisualOrder(line);
  float pen = penX;
  for (const Glyph* g : visual) {
    const AtlasGlyph a = atlas.Get(*faces[g->face], size, g->shaped.glyph);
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

// The paragraphs shaped and broken into lines at one pixel size.
struct Lines {
  std::vector<Paragraph> paragraphs;
  std::vector<Line> lines;
  float widest = 0;        // the longest line unwrapped
  bool brokeWord = false;  // a word wider than the line was broken
};

Lines BreakText(std::string_view text, std::span<FontFace* const> faces, int size, bool wrap, float width) {
  Lines out;
  out.paragraphs = SplitParagraphs(text);
  for (Paragraph& p : out.paragraphs) {
    ResolveLevels(p);
    FindBreaks(p);
    Shape(p, faces, size);
    out.widest = std::max(out.widest, Width(p, 0, p.glyphs.size()));
    out.brokeWord = BreakLines(p, wrap, width, out.lines) || out.brokeWord;
  }
  return out;
}

int PixelSize(int fontSize, float scale) {
  return static_cast<int>(
      std::lround(std::clamp(float(fontSize) * scale, float(FontFace::kMinPixelSize), float(FontFace::kMaxPixelSize))));
}

float BlockHeight(const FaceMetrics& m, float pitch, size_t lines) {
  return lines == 0 ? 0.0f : (lines - 1) * pitch + (m.ascender - m.descender);
}

// Best fit: the largest size from min to max at which every line fits the box without breaking a
// word; the smallest when none does. Sizes between fit from the smallest up to some size, so a
// binary search finds it.
int BestFitSize(const TextSettings& s, std::span<FontFace* const> faces, float scale, float spacing, bool wrap,
                const Rect& box) {
  int low = std::clamp(s.resizeTextMinSize, 1, FontFace::kMaxPixelSize);
  int high = std::clamp(s.resizeTextMaxSize, low, FontFace::kMaxPixelSize);
  auto fits = [&](int fontSize) {
    const int size = PixelSize(fontSize, scale);
    const Lines l = BreakText(s.text, faces, size, wrap, box.width);
    const FaceMetrics m = faces[0]->Metrics(size);
    return !l.brokeWord && (wrap || l.widest <= box.width + 0.01f) &&
           BlockHeight(m, m.lineHeight * spacing, l.lines.size()) <= box.height + 0.01f;
  };
  if (fits(high)) return high;
  while (high - low > 1) {
    const int middle = (low + high) / 2;
    (fits(middle) ? low : high) = middle;
  }
  return low;
}

}  // namespace

TextMesh TextLayout::Layout(const TextSettings& settings, FontFace& face, GlyphAtlas& atlas) {
  FontFace* const faces[] = {&face};
  return Layout(settings, faces, atlas);
}

TextMesh TextLayout::Layout(const TextSettings& settings, std::span<FontFace* const> faces, GlyphAtlas& atlas) {
  TextSettings s = settings;
  // A rectangle of NaNs or infinities would spread them to every quad.
  for (float* v : {&s.rect.x, &s.rect.y, &s.rect.width, &s.rect.height})
    if (!std::isfinite(*v)) *v = 0;
  TextMesh mesh;
  mesh.atlasGeneration = atlas.generation();
  if (s.text.empty() || faces.empty()) return mesh;
  if (faces.size() > kMaxFaces) faces = faces.first(kMaxFaces);
  const float scale =
      std::isfinite(s.pixelsPerUnit) && s.pixelsPerUnit > 0 ? std::clamp(s.pixelsPerUnit, 1 / 16.0f, 16.0f) : 1.0f;
  const float spacing = std::isfinite(s.lineSpacing) ? std::clamp(s.lineSpacing, 0.0f, 100.0f) : 1.0f;
  const bool wrap = s.horizontalOverflow != HorizontalWrapMode::Overflow;
  // Lines are laid out in pixels from the rectangle's corner, so glyphs land on whole pixels.
  const Rect box{0, 0, std::max(s.rect.width, 0.0f) * scale, std::max(s.rect.height, 0.0f) * scale};
  const int fontSize = s.resizeTextForBestFit ? BestFitSize(s, faces, scale, spacing, wrap, box) : s.fontSize;
  const int size = PixelSize(fontSize, scale);
  mesh.fontSize = fontSize;

  const Lines text = BreakText(s.text, faces, size, wrap, box.width);
  const std::vector<Line>& lines = text.lines;
  const FaceMetrics m = faces[0]->Metrics(size);
  const float pitch = m.lineHeight * spacing;
  mesh.preferredWidth = text.widest / scale;
  mesh.preferredHeight = BlockHeight(m, pitch, lines.size()) / scale;
  size_t shown = lines.size();
  if (s.verticalOverflow == VerticalWrapMode::Truncate)
    while (shown > 0 && BlockHeight(m, pitch, shown) > box.height + 0.01f) --shown;
  mesh.lineCount = static_cast<int>(shown);

  const float top = BlockTop(s.alignment, box, BlockHeight(m, pitch, shown));
  // A glyph added may grow or clear the atlas, which makes the UVs placed before it stale:
  // place again (every glyph is cached by then, unless the atlas had to start over).
  for (int attempt = 0; attempt < 3; ++attempt) {
    const uint64_t generation = atlas.generation();
    mesh.quads.clear();
    mesh.glyphCount = 0;
    for (size_t i = 0; i < shown; ++i) {
      const float baseline = std::round(top - m.ascender - i * pitch);
      PlaceLine(lines[i], std::round(AlignedX(s.alignment, box, lines[i].width)), baseline, s, size, faces, atlas,
                mesh);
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
