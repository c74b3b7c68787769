/*
 * Turns a trigger type into its member's name through a switch; a value without a case, such as 7,
 * leaves the switch and returns "7".
 */
#include "shell/views/TriggerType.h"

namespace Vestan {

std::string TriggerTypeName(TriggerType type) {
  switch (type) {
    case TriggerType::OnClick:
      return "OnClick";
    case TriggerType::OnChanged:
      return "OnChanged";
    case TriggerType::OnEvent:
      return "OnEvent";
    case TriggerType::OnLongPress:
      return "OnLongPress";
    case TriggerType::EventSystems:
      return "EventSystems";
  }
  return std::to_string(static_cast<int32_t>(type));
}

}  // namespace Vestan
