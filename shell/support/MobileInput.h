#pragma once

#include <string_view>

#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/InputField.h"
#include "engine/ui/PointerHandlers.h"

namespace Vestan::Support {

// Lets the player tap a focused text field again to end editing: the press clears the UI's
// selection, which takes the focus from the field.
class MobileInput : public Engine::Behaviour, public Engine::PointerDownHandler {
 public:
  static constexpr std::string_view TypeName = "MobileInput";
  template <class V>
  static void Fields(V& v) {
    v("input", &MobileInput::input);
  }

  // The text field on the same object, looked up before the first frame.
  Engine::Ref<Engine::InputField> input;

  void Start() override;
  void OnPointerDown(Engine::PointerEventData& eventData) override;
  void LateUpdate() override;

 private:
  bool endPending_ = false;
};

}  // namespace Vestan::Support
