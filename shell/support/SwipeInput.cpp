/*
 * Checks the touch count before reading touch 0, so GetTouch is not reached with no finger down.
 */
#include "shell/support/SwipeInput.h"

#include "engine/input/Input.h"

namespace Vestan::Support {

Engine::Vector2 SwipeInput::OneFingerAxes() {
  using Engine::Input;
  if (Input::touchCount() != 1 || Input::GetTouch(0).phase != Engine::TouchPhase::Moved) return {};
  return {Input::GetAxis("Mouse X"), Input::GetAxis("Mouse Y")};
}

}  // namespace Vestan::Support
