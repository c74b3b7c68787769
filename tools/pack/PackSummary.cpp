#include "tools/pack/PackSummary.h"

#include <fmt/format.h>

#include <algorithm>

namespace Vestan::Pack {

namespace {
std::string Count(size_t n, const char* word) { return fmt::format("{} {}{}", n, word, n == 1 ? "" : "s"); }
}  // namespace

// The unit is chosen before rounding: 1536 gives "1.5 KiB", and 1048575, one byte short of a MiB,
// gives "1024.0 KiB".
std::string PackSummary::Bytes(uint64_t bytes) {
  if (bytes < 1024) return fmt::format("{} B", bytes);
  if (bytes < 1024 * 1024) return fmt::format("{:.1f} KiB", static_cast<double>(bytes) / 1024);
  if (bytes < 1024ull * 1024 * 1024) return fmt::format("{:.1f} MiB", static_cast<double>(bytes) / (1024 * 1024));
  return fmt::format("{:.2f} GiB", static_cast<double>(bytes) / (1024.0 * 1024 * 1024));
}

std::string PackSummary::Format() const {
  constexpr size_t kMaxPackLines = 12;
  constexpr size_t kLargest = 5;
  uint64_t packBytes = 0;
  size_t shippedPacks = 0;
  for (const auto& p : packs) {
    packBytes += p.bytes;
    if (p.shipped) ++shippedPacks;
  }
  std::string out =
      fmt::format("Packed {} into {}, {} ({}), {}\n", Count(assets, "asset"), Count(bundles.size(), "bundle"),
                  Count(packs.size(), "pack"), Bytes(packBytes), Count(webFiles, "web file"));
  size_t width = 4;
  for (const auto& p : packs) width = std::max(width, p.file.size());
  width = std::min<size_t>(width, 40);
  out += fmt::format("  {:<{}}  {:<9} {:<8} {:>7}  {:>10}\n", "pack", width, "ver", "shipped", "bundles", "bytes");
  for (size_t i = 0; i < packs.size() && i < kMaxPackLines; ++i) {
    const auto& p = packs[i];
    out += fmt::format("  {:<{}}  {:<9} {:<8} {:>7}  {:>10}\n", p.file, width, p.ver, p.shipped ? "yes" : "no",
                       p.bundles.size(), Bytes(p.bytes));
  }
  if (packs.size() > kMaxPackLines) out += fmt::format("  ... and {} more packs\n", packs.size() - kMaxPackLines);

  std::vector<const Bundle*> largest;
  for (const auto& b : bundles) largest.push_back(&b);
  std::sort(largest.begin(), largest.end(), [](const Bundle* a, const Bundle* b) {
    return a->bytes != b->bytes ? a->bytes > b->bytes : a->name < b->name;
  });
  if (!largest.empty()) {
    out += "  largest bundles:";
    for (size_t i = 0; i < largest.size() && i < kLargest; ++i)
      out += fmt::format("{} {} ({})", i ? "," : "", largest[i]->name, Bytes(largest[i]->bytes));
    out += "\n";
  }
  if (!fonts.empty()) {
    uint64_t source = 0, packed = 0;
    for (const auto& f : fonts) {
      source += f.sourceBytes;
      packed += f.packedBytes;
    }
    out += fmt::format("  fonts: {} from {}:", Bytes(packed), Bytes(source));
    for (size_t i = 0; i < fonts.size(); ++i)
      out += fmt::format("{} {} {} -> {}", i ? "," : "", fonts[i].name, Bytes(fonts[i].sourceBytes),
                         Bytes(fonts[i].packedBytes));
    out += "\n";
  }
  out += fmt::format("  shipped: {} (version {}, {}{})\n", (outputDir / "shipped").string(), shippedVersion,
                     Count(shippedPacks, "pack"), shippedFiles ? ", " + Count(shippedFiles, "other file") : "");
  out += fmt::format("  remote:  {} (version {}, {})\n", (outputDir / "remote").string(), version,
                     Count(packs.size(), "pack"));
  if (webFiles) out += fmt::format("  web:     {}\n", (outputDir / "web").string());
  if (!previousVersion.empty()) {
    auto names = [](const std::vector<std::string>& list) {
      std::string text;
      for (const auto& name : list) text += (text.empty() ? " (" : ", ") + name;
      return text.empty() ? text : text + ")";
    };
    out +=
        fmt::format("  update from {}: {}{}, {}{}\n", previousVersion, Count(changedBundles.size(), "changed bundle"),
                    names(changedBundles), Count(newBundles.size(), "new bundle"), names(newBundles));
    for (const auto& d : downloads) {
      double share = d.fullBytes ? 100.0 * static_cast<double>(d.bytes) / static_cast<double>(d.fullBytes) : 0;
      out += fmt::format("  a player on {} downloads {}, {} ({:.1f}% of a full download, {})\n", d.fromVersion,
                         Count(d.files, "pack"), Bytes(d.bytes), share, Bytes(d.fullBytes));
    }
  }
  return out;
}

}  // namespace Vestan::Pack
