#pragma once

#include <cstdint>
#include <functional>

namespace Engine {

// The application as the host runs it: whether the frame loop is running, pause and resume
// reported by the host, and the request to quit that the host's loop reads.
class Application {
 public:
  using ListenerId = uint64_t;

  // True while the host's frame loop runs; set by the host.
  static bool isPlaying();
  static void SetPlaying(bool playing);

  // Asks the host to end the application: sets the flag its loop reads, saves pending
  // preferences and tells the quit listeners, once.
  static void Quit();
  static bool quitRequested();
  static ListenerId AddQuitListener(std::function<void()> listener);

  // The host's entry point for the app going to the background (true) and coming back (false).
  // Listeners hear each change once; a repeated value is ignored.
  static bool isPaused();
  static void SetPaused(bool paused);
  static ListenerId AddPauseListener(std::function<void(bool paused)> listener);

  // Removes a quit or pause listener; an unknown id is ignored. A listener may remove itself
  // (or another) while being called.
  static void RemoveListener(ListenerId id);
};

}  // namespace Engine
