#pragma once

#include <cstdint>
#include <string_view>

#include "engine/scene/Behaviour.h"
#include "engine/ui/PointerHandlers.h"

namespace Vestan::Support {

// On a UI element: a quick series of clicks on it puts the built-in stamp picture on the
// screen, at the origin of the element's topmost ancestor. Every completed series adds one.
class Egg : public Engine::Behaviour,
            public Engine::PointerDownHandler,
            public Engine::PointerUpHandler,
            public Engine::PointerClickHandler {
 public:
  static constexpr std::string_view TypeName = "Egg";
  template <class V>
  static void Fields(V& v) {
    v("requestClick", &Egg::requestClick);
    v("requestInterval", &Egg::requestInterval);
  }

  // Counted clicks that bring the picture (the series' first click is not counted).
  int32_t requestClick = 6;
  // Longest gap in seconds between two clicks of one series.
  float requestInterval = 0.2f;

  // Taken so that the element's clicks reach this component; they do nothing.
  void OnPointerDown(Engine::PointerEventData&) override {}
  void OnPointerUp(Engine::PointerEventData&) override {}
  void OnPointerClick(Engine::PointerEventData& eventData) override;

 private:
  void ShowStamp();

  float lastTime = 0;
  int32_t clickCount = 0;
};

}  // namespace Vestan::Support
