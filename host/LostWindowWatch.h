#pragma once

namespace Host {

// Notices the window being destroyed from outside (a window manager's kill, `xdotool
// windowclose`). The next draw then fails with an X error (BadDrawable, BadWindow) that Xlib's
// default handler answers with exit(1); here it only marks the window lost, and the window's
// event pump closes the app as its close button would.
class LostWindowWatch {
 public:
  // Call once the window is open; other X errors still go to the handler that was there.
  static void Install();
  static bool Lost();
};

}  // namespace Host
