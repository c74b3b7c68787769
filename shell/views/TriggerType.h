#pragma once

#include <cstdint>
#include <string>

namespace Vestan {

// What a trigger reports.
enum class TriggerType : int32_t {
  OnClick = 0,       // "OnClick" on a click that does not end a drag
  OnChanged = 1,     // nothing from the pointer: only events fired by the script or a subclass
  OnEvent = 2,       // the same as OnChanged
  OnLongPress = 3,   // "OnLongPress" while held, "OnClick" on a release without one
  EventSystems = 4,  // every raw pointer event by its handler's name
};

// The member's name ("OnClick", ...); a value outside the enumeration gives its number.
std::string TriggerTypeName(TriggerType type);

}  // namespace Vestan
