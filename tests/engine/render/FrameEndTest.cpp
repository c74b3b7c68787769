#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>

#include "engine/platform/Screen.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/GlContext.h"

using namespace Engine;

// This test program's own glFinish stands in front of the driver's for the whole program (the
// engine is linked in statically), counts the calls and passes them on: the test sees the frame
// end reach the driver, not a counter of the engine's.
namespace {
std::atomic<int> finishes{0};
}  // namespace

extern "C" void glFinish() {
  static auto* driverFinish = reinterpret_cast<void (*)()>(dlsym(RTLD_NEXT, "glFinish"));
  ++finishes;
  if (driverFinish) driverFinish();
}

namespace {

// Without a swap nothing else hands the queue to llvmpipe, which then holds every frame's draws.
TEST(FrameEnd, EachHeadlessFrameWaitsForTheQueueAsASwapWould) {
  Screen::SetSize(8, 8);
  GlContext::Ensure();
  ASSERT_EQ(GlContext::Window(), nullptr);
  int before = finishes;
  for (int i = 0; i < 3; ++i) FrameRenderer::RenderFrame();
  EXPECT_EQ(finishes - before, 3);
}

}  // namespace
