/*
 * Holds the screen size and sleep timeout for the process, starting from the defaults and
 * returning to them on a reset; the setters check before they store, so a bad value throws and the
 * old one stays.
 */
#include "engine/platform/Screen.h"

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"

namespace Engine {

namespace {
struct ScreenState {
  int width = Screen::kDefaultWidth;
  int height = Screen::kDefaultHeight;
  int sleepTimeout = Screen::SystemSetting;
};
ScreenState& State() {
  static ScreenState state;
  static bool registered = ResetRegistry::Add("Screen", [] { State() = ScreenState{}; });
  (void)registered;
  return state;
}
}  // namespace

int Screen::width() { return State().width; }
int Screen::height() { return State().height; }

void Screen::SetSize(int width, int height) {
  if (width <= 0 || height <= 0)
    throw Error(Log::Format("Screen: the size must be positive, not {0}x{1}", width, height));
  State().width = width;
  State().height = height;
}

int Screen::sleepTimeout() { return State().sleepTimeout; }

void Screen::SetSleepTimeout(int timeout) {
  // SystemSetting is the lowest value allowed: -2, -1 and anything from 0 up pass, -3 throws.
  if (timeout < SystemSetting) throw Error(Log::Format("Screen: not a sleep timeout: {0}", timeout));
  State().sleepTimeout = timeout;
}

}  // namespace Engine
