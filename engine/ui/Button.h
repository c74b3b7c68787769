#pragma once

#include <string_view>

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace Engine {

// A push button: a left click on it (while it is live and interactable) raises onClick.
class Button : public Selectable, public PointerClickHandler {
 public:
  static constexpr std::string_view TypeName = "Button";
  template <class V>
  static void Fields(V& v) {
    Selectable::Fields(v);
  }

  Event<> onClick;

  // The button's own click handling: raises onClick when live and interactable.
  void Press();
  void OnPointerClick(PointerEventData& eventData) override;
};

}  // namespace Engine
