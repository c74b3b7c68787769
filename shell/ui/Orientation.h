#pragma once

#include <cstdint>

namespace Vestan::UI {

// How a scroll list lays out its lines.
enum class Orientation : int32_t {
  Portrait = 0,   // lines are rows stacked downwards, items run left to right; scrolls vertically
  Landscape = 1,  // lines are columns stacked rightwards, items run top to bottom; scrolls horizontally
};

}  // namespace Vestan::UI
