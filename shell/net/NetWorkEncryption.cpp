/*
 * Scrambles a request text by subtracting a repeating row of ten keys from its ASCII characters.
 * GetBytes checks the whole table, draws a row, converts the UTF-8 input to UTF-16, shifts the
 * units and converts the result back to UTF-8. The row number goes out as the first character, so
 * the receiver knows which row to add back. The source of the draw is shared by all scramblers and
 * returns to the built-in generator at an engine reset.
 */
#include "shell/net/NetWorkEncryption.h"

#include "engine/core/Error.h"
#include "engine/core/Random.h"
#include "engine/core/ResetRegistry.h"

namespace Vestan {

namespace {

// Nine rows keep the row number a single digit, 0 to 8. Larger tables are accepted, but further
// rows and integers are not used.
constexpr size_t kRows = 9;
constexpr size_t kKeysPerRow = 10;

struct DrawState {
  NetWorkEncryption::RangeDraw draw;
};

DrawState& Draws() {
  static DrawState state;
  static bool registered = Engine::ResetRegistry::Add("NetWorkEncryption", [] { state = DrawState{}; });
  (void)registered;
  return state;
}

// UTF-8 into UTF-16 code units; a malformed sequence becomes U+FFFD.
std::u16string ToUtf16(const std::string& text) {
  // The smallest code point that needs 0, 1, 2 or 3 continuation bytes. Anything lower is an
  // overlong form and is rejected: C0 80 gives two U+FFFD, one for each byte.
  static constexpr uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    auto lead = static_cast<uint8_t>(text[i]);
    // Stays -1 for a byte that cannot start a sequence, such as a stray continuation byte.
    int extra = -1;
    uint32_t value = 0;
    if (lead < 0x80) {
      extra = 0;
      value = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      value = lead & 0x07;
    }
    uint32_t cp = 0xFFFD;
    // A malformed sequence consumes only its first byte, so decoding resumes at the very next one
    // and a valid character there is not lost.
    size_t used = 1;
    if (extra == 0) {
      cp = value;
    } else if (extra > 0 && i + static_cast<size_t>(extra) < n) {
      bool ok = true;
      for (int k = 1; k <= extra && ok; ++k) {
        auto c = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
        ok = (c & 0xC0) == 0x80;
        // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 130 and then 8364,
        // which is U+20AC.
        value = (value << 6) | (c & 0x3F);
      }
      if (ok && value >= kSmallest[extra] && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
        cp = value;
        used = static_cast<size_t>(extra) + 1;
      }
    }
    i += used;
    if (cp >= 0x10000) {
      // Code points above U+FFFF need a surrogate pair: U+1F600 leaves 0xF600, which splits into
      // D83D and DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

// Expects a code point that is not a surrogate; ToUtf8 replaces those beforehand.
void AppendUtf8(std::vector<uint8_t>& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<uint8_t>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<uint8_t>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<uint8_t>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<uint8_t>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
  }
}

// UTF-16 into UTF-8 the standard way: pairs join, an unpaired surrogate becomes U+FFFD.
std::vector<uint8_t> ToUtf8(const std::u16string& units) {
  std::vector<uint8_t> out;
  out.reserve(units.size() + 8);
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u));
      ++i;
    } else {
      AppendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
    }
  }
  return out;
}

}  // namespace

void NetWorkEncryption::SetRangeDraw(RangeDraw draw) { Draws().draw = std::move(draw); }

int32_t NetWorkEncryption::DrawRow() {
  auto& state = Draws();
  if (state.draw) return state.draw(0, static_cast<int32_t>(kRows));
  return Engine::Random::Range(0, static_cast<int32_t>(kRows));
}

std::optional<std::vector<uint8_t>> NetWorkEncryption::GetBytes(const std::optional<std::string>& input) const {
  if (!keys || !input || input->empty()) return std::nullopt;
  if (keys->size() < kRows) {
    throw Engine::Error("NetWorkEncryption: the key table has " + std::to_string(keys->size()) +
                        " rows; it needs at least 9 rows of at least 10 integers");
  }
  // All nine rows are checked before the draw, so a short row fails on every call and not just
  // when it happens to be drawn.
  for (size_t row = 0; row < kRows; ++row) {
    if ((*keys)[row].size() < kKeysPerRow) {
      throw Engine::Error("NetWorkEncryption: key row " + std::to_string(row) + " has " +
                          std::to_string((*keys)[row].size()) + " integers; every row needs at least 10");
    }
  }

  int32_t r = DrawRow();
  // A draw set through SetRangeDraw can return any number, so it is checked before it indexes the
  // table.
  if (r < 0 || r >= static_cast<int32_t>(kRows)) {
    throw Engine::Error("NetWorkEncryption: drew row " + std::to_string(r) + ", outside 0 to 8");
  }
  const auto& row = (*keys)[static_cast<size_t>(r)];

  std::u16string scrambled;
  scrambled += static_cast<char16_t>(u'0' + r);
  size_t k = 0;
  for (char16_t c : ToUtf16(*input)) {
    // Units from 128 up do not use up a key: in "aéb" the letter a takes key 0 and b takes key 1.
    if (c >= 128) {
      scrambled += c;
      continue;
    }
    int64_t difference = static_cast<int64_t>(c) - row[k];
    // The remainder of a negative number is negative in C++, hence the added 65536. For 'A' (65) a
    // key of 5 gives 60, while a key of 70 gives -5 and then 65531.
    scrambled += static_cast<char16_t>(((difference % 65536) + 65536) % 65536);
    k = (k + 1) % kKeysPerRow;
  }
  return ToUtf8(scrambled);
}

}  // namespace Vestan
