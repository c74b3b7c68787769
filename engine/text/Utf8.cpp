/*
 * Decodes in one forward pass: the lead byte sets the sequence length and the smallest value
 * allowed, each continuation byte adds six bits, and the range checks come last.
 */
#include "engine/text/Utf8.h"

namespace Engine {

std::vector<uint32_t> Utf8::Decode(std::string_view text) {
  std::vector<uint32_t> out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int length = 0;
    uint32_t cp = 0, min = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4, cp = b & 0x07, min = 0x10000;
    }
    bool ok = length > 0 && i + length <= n;
    for (int k = 1; ok && k < length; ++k) {
      if ((p[i + k] & 0xC0) != 0x80)
        ok = false;
      else
        cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // The bit patterns alone let these through: E0 80 80 is shaped like a three-byte sequence but
    // yields 0, below its minimum of 0x800.
    if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (ok) {
      out.push_back(cp);
      i += length;
    } else {
      out.push_back(kReplacement);
      // Steps one byte, not length, so in E2 41 the 'A' still decodes after the replacement.
      ++i;
    }
  }
  return out;
}

}  // namespace Engine
