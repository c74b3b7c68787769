/*
 * Turns the text of an HTTP Range header into a first byte and a length within a file of known
 * size. Read checks the unit, splits the list at commas and hands a single element to Spec, which
 * parses the numbers and clamps them to the size. An empty optional from Number or Spec means
 * unreadable text, which Read answers with the whole file, while Unsatisfiable is a result of its
 * own and is passed on.
 */
#include "host/ByteRange.h"

#include <limits>
#include <optional>

namespace Host {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool StartsWithBytesUnit(std::string_view header) {
  constexpr std::string_view kUnit = "bytes=";
  if (header.size() < kUnit.size()) return false;
  for (size_t i = 0; i < kUnit.size(); ++i) {
    char c = header[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kUnit[i]) return false;
  }
  return true;
}

// Decimal digits only, at least one; a value past 64 bits stays at the largest one (it lies
// past the end of any file all the same).
std::optional<uint64_t> Number(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    auto digit = static_cast<uint64_t>(c - '0');
    // Dividing tests for overflow without causing it; once at kMax, the value stays there for
    // later digits.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return value;
}

// One "first-last", "first-" or "-suffix" against the size.
std::optional<ByteRange> Spec(std::string_view spec, uint64_t size) {
  size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  std::string_view head = spec.substr(0, dash), tail = spec.substr(dash + 1);
  ByteRange range;
  range.kind = ByteRange::Kind::Unsatisfiable;
  if (head.empty()) {
    std::optional<uint64_t> suffix = Number(tail);
    if (!suffix) return std::nullopt;
    if (*suffix == 0 || size == 0) return range;
    range.kind = ByteRange::Kind::Part;
    // For size 1000, "-300" gives first 700 and length 300, and "-5000" gives the whole file as a
    // Part.
    range.length = *suffix < size ? *suffix : size;
    range.first = size - range.length;
    return range;
  }
  std::optional<uint64_t> first = Number(head);
  std::optional<uint64_t> last = tail.empty() ? std::optional<uint64_t>(size - 1) : Number(tail);
  if (!first || !last || (!tail.empty() && *last < *first)) return std::nullopt;
  // Size 0 returns here at the latest, so the size - 1 below cannot wrap.
  if (*first >= size) return range;
  uint64_t end = *last < size - 1 ? *last : size - 1;
  range.kind = ByteRange::Kind::Part;
  range.first = *first;
  // Both ends are inclusive: "900-2000" of 1000 bytes ends at 999 and has length 100.
  range.length = end - *first + 1;
  return range;
}

}  // namespace

ByteRange ByteRange::Read(std::string_view header, uint64_t size) {
  if (!StartsWithBytesUnit(header)) return {};
  std::string_view list = header.substr(6);
  std::optional<ByteRange> only;
  int count = 0;
  while (!list.empty() || count == 0) {
    size_t comma = list.find(',');
    std::string_view spec = Trim(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    if (spec.empty()) {
      if (list.empty()) break;
      continue;  // empty list elements are allowed
    }
    // Empty elements are not counted, so "bytes=,0-4," is still one range.
    if (++count > 1) return {};
    only = Spec(spec, size);
    if (!only) return {};
  }
  return only.value_or(ByteRange{});
}

}  // namespace Host
