// Laying out a canvas of 200 text labels: the first frame, which rasterises every glyph into a
// new atlas, next to the second, which must find them all cached (glyphs rasterised: 0), and
// next to shaping alone (the HarfBuzz share of the work).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/text/FontFace.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/TextLayout.h"
#include "engine/text/Utf8.h"

using namespace Engine;

namespace {

constexpr int kLabels = 200;

// Input shared by the three benchmarks; texts and settings are parallel, so index i means the same
// label in both.
struct Labels {
  std::shared_ptr<FontFace> face;
  std::vector<std::string> texts;
  std::vector<TextSettings> settings;

  Labels() {
    std::string error;
    face = FontFace::Default(error);
    if (!face) throw std::runtime_error(error);
    const char* words[] = {"Score",    "Level",    "Gold",
                           "Settings", "Continue", "\xE5\xBC\x80\xE5\xA7\x8B\xE6\xB8\xB8\xE6\x88\x8F"};
    // Label 13 reads "Level 2947 office waffle": 13 % 6 picks the word and 13 * 7919 = 102947
    // leaves 2947. The varied numbers keep labels from being plain repeats of the six words.
    for (int i = 0; i < kLabels; ++i)
      texts.push_back(std::string(words[i % 6]) + " " + std::to_string(i * 7919 % 100000) + " office waffle");
    for (int i = 0; i < kLabels; ++i) {
      TextSettings s;
      s.text = texts[i];
      s.rect = {0, 0, 160, 60};
      // Sizes cycle through 16, 20 and 24. As 3 divides 6, a given word always has the same size,
      // while the digits and the common ending occur at all three.
      s.fontSize = 16 + 4 * (i % 3);
      s.alignment = static_cast<TextAnchor>(i % 9);
      settings.push_back(s);
    }
  }
  // The caller's atlas decides what is measured: an empty one makes this a first frame, a filled
  // one a later frame.
  size_t LayOut(GlyphAtlas& atlas) const {
    size_t quads = 0;
    for (const TextSettings& s : settings) quads += TextLayout::Layout(s, *face, atlas).quads.size();
    return quads;
  }
};

const Labels& TheLabels() {
  static Labels labels;
  return labels;
}

void BM_TextFirstFrame(benchmark::State& state) {
  const Labels& labels = TheLabels();
  uint64_t rasterized = 0;
  size_t quads = 0;
  for (auto _ : state) {
    // Declared inside the loop so that each iteration starts with no cached glyphs; its
    // construction and destruction are timed too.
    GlyphAtlas atlas;
    quads = labels.LayOut(atlas);
    benchmark::DoNotOptimize(quads);
    rasterized += atlas.glyphsRasterized();
  }
  if (quads == 0 || rasterized == 0) state.SkipWithError("no glyph was laid out");
  state.counters["glyphsRasterized"] = benchmark::Counter(double(rasterized) / state.iterations());
  state.counters["labels"] = kLabels;
}
BENCHMARK(BM_TextFirstFrame)->Unit(benchmark::kMillisecond);

void BM_TextSecondFrame(benchmark::State& state) {
  const Labels& labels = TheLabels();
  GlyphAtlas atlas;
  // This untimed pass fills the atlas. The baselines are read after it, so the counters below show
  // only what the timed passes added.
  labels.LayOut(atlas);
  const uint64_t before = atlas.glyphsRasterized(), version = atlas.version();
  size_t quads = 0;
  for (auto _ : state) {
    quads = labels.LayOut(atlas);
    benchmark::DoNotOptimize(quads);
  }
  if (quads == 0) state.SkipWithError("no glyph was laid out");
  state.counters["glyphsRasterized"] =
      benchmark::Counter(double(atlas.glyphsRasterized() - before) / state.iterations());
  // A total over the whole run, unlike glyphsRasterized, which is divided by the iterations.
  state.counters["atlasUploads"] = double(atlas.version() - version);
  state.counters["atlasBytes"] = double(atlas.pixels().size());
  state.counters["labels"] = kLabels;
}
BENCHMARK(BM_TextSecondFrame)->Unit(benchmark::kMillisecond);

// The anchor: shaping the same labels with HarfBuzz and nothing else.
void BM_TextShapingOnly(benchmark::State& state) {
  const Labels& labels = TheLabels();
  std::vector<std::vector<uint32_t>> codePoints;
  // Decoding is done ahead of the loop to keep it out of the shaping time.
  for (const std::string& t : labels.texts) codePoints.push_back(Utf8::Decode(t));
  size_t glyphs = 0;
  for (auto _ : state) {
    // Reset on each pass, so the check after the loop sees the glyph count of the last pass alone.
    glyphs = 0;
    for (int i = 0; i < kLabels; ++i) {
      auto shaped = labels.face->Shape(codePoints[i], 0, codePoints[i].size(), labels.settings[i].fontSize, false, 0);
      glyphs += shaped.size();
      benchmark::DoNotOptimize(shaped);
    }
  }
  if (glyphs == 0) state.SkipWithError("nothing was shaped");
  state.counters["labels"] = kLabels;
}
BENCHMARK(BM_TextShapingOnly)->Unit(benchmark::kMillisecond);

}  // namespace
