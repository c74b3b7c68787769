#include <GLES3/gl3.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>

#include "engine/platform/Screen.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/GlContext.h"

using namespace Engine;

// This test program's own glFlush and glClientWaitSync stand in front of the driver's for the
// whole program (the engine is linked in statically), count the calls and pass them on: the test
// sees the frame end reach the driver.
namespace {
std::atomic<int> flushes{0}, waits{0};

template <class Function>
Function Driver(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" void glFlush() {
  static auto driverFlush = Driver<void (*)()>("glFlush");
  ++flushes;
  driverFlush();
}

extern "C" GLenum glClientWaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout) {
  static auto driverWait = Driver<GLenum (*)(GLsync, GLbitfield, GLuint64)>("glClientWaitSync");
  ++waits;
  return driverWait(sync, flags, timeout);
}

namespace {

// Without a swap nothing else hands the queue to llvmpipe, which then holds every frame's draws.
TEST(FrameEnd, EachHeadlessFrameIsHandedToTheDriverAndWaitsForTheOneBefore) {
  Screen::SetSize(8, 8);
  GlContext::Ensure();
  ASSERT_EQ(GlContext::Window(), nullptr);
  FrameRenderer::RenderFrame();
  int flushesBefore = flushes, waitsBefore = waits;
  for (int i = 0; i < 3; ++i) FrameRenderer::RenderFrame();
  EXPECT_EQ(flushes - flushesBefore, 3);
  EXPECT_EQ(waits - waitsBefore, 3);
}

}  // namespace
