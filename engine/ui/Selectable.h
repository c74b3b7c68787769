#pragma once

#include <string_view>

#include "engine/scene/Behaviour.h"
#include "engine/ui/PointerHandlers.h"

namespace Engine {

// The base of controls the player works: it can be made non-interactable, becomes the event
// system's current selection when pressed, and knows whether the pointer is over it or down
// on it.
class Selectable : public Behaviour,
                   public PointerDownHandler,
                   public PointerUpHandler,
                   public PointerEnterHandler,
                   public PointerExitHandler,
                   public SelectHandler,
                   public DeselectHandler {
 public:
  static constexpr std::string_view TypeName = "Selectable";
  template <class V>
  static void Fields(V& v) {
    v("interactable", &Selectable::interactable_);
  }

  bool IsInteractable() const { return interactable_; }
  void SetInteractable(bool interactable) { interactable_ = interactable; }
  // Makes this the current selection of the current event system.
  void Select();

  bool IsPointerInside() const { return pointerInside_; }
  bool IsPointerDown() const { return pointerDown_; }
  bool HasSelection() const { return hasSelection_; }

  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  void OnPointerEnter(PointerEventData& eventData) override;
  void OnPointerExit(PointerEventData& eventData) override;
  void OnSelect(BaseEventData& eventData) override;
  void OnDeselect(BaseEventData& eventData) override;
  void OnDisable() override;

 private:
  bool interactable_ = true;
  bool pointerInside_ = false;
  bool pointerDown_ = false;
  bool hasSelection_ = false;
};

}  // namespace Engine
