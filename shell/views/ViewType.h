#pragma once

#include <cstdint>

namespace Vestan {

// What a view is to the script.
enum class ViewType : int32_t {
  Normal = 0,        // not announced
  Bind = 1,          // announced to the script at its start and destruction
  ItemRenderer = 2,  // the item template of a scroll list (the list sets it); not announced
};

}  // namespace Vestan
