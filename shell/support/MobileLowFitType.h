#pragma once

#include <cstdint>

namespace Vestan::Support {

// What a low-end fit does.
enum class MobileLowFitType : int32_t {
  replaceMaterial = 0,
  disableBehaviour = 1,
};

}  // namespace Vestan::Support
