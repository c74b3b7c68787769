#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Vestan {

// Scrambles the text of a JSON request: one row of a key table, chosen at random and sent as
// a leading digit, is subtracted from the text's code units. The script sets the table; the
// server holds the same one.
class NetWorkEncryption {
 public:
  using KeyTable = std::vector<std::vector<int32_t>>;
  // An integer drawn from [min, maxExclusive).
  using RangeDraw = std::function<int32_t(int32_t min, int32_t maxExclusive)>;

  NetWorkEncryption() = default;

  // At least 9 rows of at least 10 integers; absent until the script sets it.
  std::optional<KeyTable> keys;

  // The scrambled UTF-8 bytes: the row's digit, then each UTF-16 code unit below 128 minus the
  // next of the row's first 10 integers (16-bit wrap-around) and every other unit unchanged.
  // Nothing when no table is set or the input is absent or empty. Throws Engine::Error when the
  // table is too small.
  std::optional<std::vector<uint8_t>> GetBytes(const std::optional<std::string>& input) const;

  // Where the row number comes from, for every scrambler (empty: the built-in generator).
  static void SetRangeDraw(RangeDraw draw);

 private:
  static int32_t DrawRow();
};

}  // namespace Vestan
