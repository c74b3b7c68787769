#pragma once

#include <cstdint>
#include <string_view>

namespace Host {

// What a Range header asks of a file of a given size. A header that cannot be read, names
// another unit or asks for several ranges asks for the whole file (a server may always answer
// a Range with the whole file); one range that starts past the end cannot be satisfied.
struct ByteRange {
  enum class Kind { Whole, Part, Unsatisfiable };
  Kind kind = Kind::Whole;
  uint64_t first = 0;   // Part: the first byte
  uint64_t length = 0;  // Part: 1 or more, first + length <= size

  static ByteRange Read(std::string_view header, uint64_t size);
};

}  // namespace Host
