#pragma once

namespace Engine {

// The screen in pixels and the device's sleep setting. The host sets the size from its window
// (or its headless settings); the default is a portrait phone screen.
class Screen {
 public:
  static constexpr int NeverSleep = -1;     // keep the screen awake
  static constexpr int SystemSetting = -2;  // sleep as the device is set up to

  static int width();
  static int height();
  // Throws Engine::Error when a side is not positive.
  static void SetSize(int width, int height);

  // NeverSleep, SystemSetting (the default) or a number of seconds.
  static int sleepTimeout();
  // Throws Engine::Error for a value that is none of these.
  static void SetSleepTimeout(int timeout);

  static constexpr int kDefaultWidth = 1080;
  static constexpr int kDefaultHeight = 1920;
};

}  // namespace Engine
