#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/Text.h"

namespace Vestan::Support {

// Measures the frame rate over intervals of real time and, once the script gives a format,
// shows it in a UI text. The first interval runs from the app's start.
class FPS : public Engine::Behaviour {
 public:
  static constexpr std::string_view TypeName = "FPS";
  template <class V>
  static void Fields(V& v) {
    v("interval", &FPS::interval);
    v("text", &FPS::text);
  }

  // Seconds of one measuring interval.
  float interval = 0.5f;
  Engine::Ref<Engine::Text> text;

  // Frames per second of the last finished interval.
  float GetFPS() const { return fps; }
  // "{0}" in format stands for the value with two decimals. A format shows the display (when
  // set); none stops its updates and leaves it as it is.
  void SetDebugTextFormat(std::optional<std::string> format);

  void Update() override;

 private:
  std::optional<std::string> textFormat;
  float frames = 0;
  float last = 0;
  float fps = 0;
};

}  // namespace Vestan::Support
