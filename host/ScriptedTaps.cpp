/*
 * Turns NAME@SECONDS texts into a queue sorted by time and plays it with one simulated finger. A
 * BeforeFrame call does one thing at most: it lifts the finger if it is down, else presses the tap
 * at the head of the queue if that is due and its object can be located. A head that cannot be
 * located holds back the taps behind it.
 */
#include "host/ScriptedTaps.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/input/InputSimulator.h"
#include "engine/platform/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIRect.h"

namespace Host {

using namespace Engine;

ScriptedTap ScriptedTap::Parse(const std::string& text) {
  // The last '@' splits, so a name may hold one itself: "A@B@2" is the name "A@B" at 2 seconds.
  size_t at = text.rfind('@');
  if (at == std::string::npos || at == 0 || at + 1 == text.size())
    throw std::invalid_argument("\"" + text + "\" is not NAME@SECONDS");
  ScriptedTap tap;
  tap.name = text.substr(0, at);
  std::string seconds = text.substr(at + 1);
  size_t used = 0;
  try {
    tap.seconds = std::stod(seconds, &used);
  } catch (const std::exception&) {
    // The text after '@' is not empty here, so 0 cannot equal its size and the check below refuses
    // it.
    used = 0;
  }
  // stod stops at the first character it cannot use: "1.5s" gives used 3 of 4 and is refused. It
  // also accepts "inf" and "nan", hence the finite check.
  if (used != seconds.size() || !std::isfinite(tap.seconds) || tap.seconds < 0)
    throw std::invalid_argument("\"" + text + "\": the time must be a number of seconds, 0 or more");
  return tap;
}

ScriptedTaps::ScriptedTaps(std::vector<ScriptedTap> taps) : taps_(std::move(taps)) {
  // Stable, so taps given for the same moment keep the order they were passed in.
  std::stable_sort(taps_.begin(), taps_.end(), [](const auto& a, const auto& b) { return a.seconds < b.seconds; });
}

std::optional<Vector2> ScriptedTaps::ScreenCentre(const SceneObject& object) {
  auto* rect = dynamic_cast<UIRect*>(object.GetTransform());
  Canvas* canvas = object.GetComponentInParent<Canvas>();
  if (canvas) canvas = canvas->GetRootCanvas();
  if (!rect || !canvas) return std::nullopt;
  Vector3 corners[4];
  rect->GetWorldCorners(corners);
  Vector3 centre = (corners[0] + corners[2]) * 0.5f;
  // The inverse of the canvas's screen-to-world mapping.
  float scale = canvas->GetScaleFactor() > 0 ? canvas->GetScaleFactor() : 1;
  Vector3 local = canvas->GetTransform()->InverseTransformPoint(centre);
  // The canvas's local origin falls on the middle of the screen: at scale 2 on 720x1280, local
  // (10, -20) becomes (380, 600).
  return Vector2{local.x * scale + Screen::width() / 2.0f, local.y * scale + Screen::height() / 2.0f};
}

void ScriptedTaps::BeforeFrame(double frameTime) {
  // The release takes a whole call, so a tap that is already due is pressed on the following frame
  // at the earliest.
  if (finger_.pressed()) {
    finger_.PostRelease();
    return;
  }
  if (next_ >= taps_.size() || taps_[next_].seconds > frameTime) return;
  const ScriptedTap& tap = taps_[next_];
  SceneObject* object = SceneObject::Find(tap.name);
  std::optional<Vector2> at = object ? ScreenCentre(*object) : std::nullopt;
  if (!at) {
    // What the tap aims at may show later on a slow machine or network: the tap waits for it.
    if (!waitNoted_) {
      Log::WarningFormat(
          "--tap {0}@{1}: no active scene object of that name with a rectangle under a canvas yet; waiting for one",
          tap.name, tap.seconds);
    }
    waitNoted_ = true;
    return;
  }
  ++next_;
  waitNoted_ = false;
  Log::InfoFormat("--tap {0}@{1}: tapping at {2:.1f}, {3:.1f}", tap.name, tap.seconds, at->x, at->y);
  finger_.PostPress(*at);
}

}  // namespace Host
