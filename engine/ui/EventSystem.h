#pragma once

#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/PointerEventData.h"

namespace Engine {

class PointerModule;

// The UI's event hub: the current selection, the drag threshold, and the pointer module that
// turns input into pointer events (added to the object when it has none). Only the current
// event system (the first live one) processes input, once per frame in its update.
class EventSystem : public Behaviour {
 public:
  static constexpr std::string_view TypeName = "EventSystem";
  template <class V>
  static void Fields(V& v) {
    v("pixelDragThreshold", &EventSystem::pixelDragThreshold_);
  }

  static EventSystem* current();
  // Makes a live event system the current one.
  static void SetCurrent(EventSystem* eventSystem);

  SceneObject* GetCurrentSelectedGameObject() const { return selected_.Get(); }
  // Tells the old selection it is deselected and the new one it is selected. Selecting from
  // inside a select or deselect handler is refused with an error log.
  void SetSelectedGameObject(SceneObject* selected, BaseEventData* eventData = nullptr);
  bool IsAlreadySelecting() const { return selecting_; }

  // Pixels a pointer must move from its press before a drag begins.
  int GetPixelDragThreshold() const { return pixelDragThreshold_; }
  void SetPixelDragThreshold(int pixels) { pixelDragThreshold_ = pixels < 0 ? 0 : pixels; }

  PointerModule* GetPointerModule() const;
  // The UI under a screen point, topmost first.
  std::vector<RaycastResult> RaycastAll(Vector2 screenPoint) const;
  // Whether the pointer (a finger id, or -1 for the mouse) is over a UI object.
  bool IsPointerOverGameObject(int pointerId = -1) const;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  Ref<SceneObject> selected_;
  bool selecting_ = false;
  int pixelDragThreshold_ = 10;
};

}  // namespace Engine
