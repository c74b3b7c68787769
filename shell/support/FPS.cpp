/*
 * Counts Update calls against the real-time clock and turns the count into a rate whenever an
 * interval has passed, refreshing the text if a format is set.
 */
#include "shell/support/FPS.h"

#include <fmt/format.h>

#include "engine/core/HeldBytes.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"

namespace Vestan::Support {

namespace {
std::string Fill(std::string format, const std::string& value) {
  // Resumes after the inserted value, so inserted text is never searched again.
  for (size_t at = format.find("{0}"); at != std::string::npos; at = format.find("{0}", at + value.size()))
    format.replace(at, 3, value);
  return format;
}
}  // namespace

void FPS::SetDebugTextFormat(std::optional<std::string> format) {
  // Twice: the format and the text it fills in every frame.
  ChargeHeld(2 * Engine::HeldBytes<std::optional<std::string>>::Of(textFormat),
             2 * Engine::HeldBytes<std::optional<std::string>>::Of(format), "a text format");
  // Moved only after both formats were measured for the charge.
  textFormat = std::move(format);
  if (textFormat && text) text->GetSceneObject()->SetActive(true);
}

void FPS::Update() {
  frames += 1;
  float now = static_cast<float>(Engine::Time::realtimeSinceStartup());
  if (!(last + interval < now)) return;
  // 26 frames over 0.52 s give 50; the strict comparison above keeps the divisor positive for
  // intervals from 0 up.
  fps = frames / (now - last);
  last = now;
  frames = 0;
  if (text && textFormat) text->SetText(Fill(*textFormat, fmt::format("{:.2f}", fps)));
}

}  // namespace Vestan::Support
