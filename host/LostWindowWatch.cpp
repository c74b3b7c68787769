/*
 * Filters Xlib's process-wide error callback: errors about a bad window or drawable set a flag
 * that Lost reads, and the rest go to the handler that was there before.
 */
#include "host/LostWindowWatch.h"

#include <X11/Xlib.h>

#include <atomic>

namespace Host {

namespace {
std::atomic<bool> lost{false};
XErrorHandler earlier = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadDrawable || error->error_code == BadWindow) {
    lost = true;
    return 0;
  }
  return earlier ? earlier(display, error) : 0;
}
}  // namespace

void LostWindowWatch::Install() {
  XErrorHandler previous = XSetErrorHandler(OnXError);
  // A second Install gets OnXError back as the previous handler; storing it would make OnXError
  // call itself without end.
  if (previous != OnXError) earlier = previous;
}

bool LostWindowWatch::Lost() { return lost; }

}  // namespace Host
