#pragma once

#include <cstdint>

namespace Vestan::UI {

// How a rect relation's target follows the size of the rectangle it sits on.
enum class RectRelationType : int32_t {
  Left = 0,    // moves with the left edge
  Right = 1,   // moves with the right edge
  Top = 2,     // moves up by the growth in height
  Bottom = 3,  // moves down by the growth in height
  Width = 4,   // grows as wide
  Height = 5,  // grows as high
};

}  // namespace Vestan::UI
