#pragma once

#include <string>

struct SDL_Window;

namespace Engine {

// The process's one OpenGL ES 3.0 context. Headless (the default) it is an EGL context on the
// surfaceless platform, drawing into frame buffers only; in window mode SDL makes the window and
// the context. The EGL display is kept for the life of the process: its driver leaves
// allocations behind when it is terminated.
class GlContext {
 public:
  // Makes the context current, creating a headless one on first use. Throws Engine::Error
  // naming what is missing when no context can be had.
  static void Ensure();
  // Opens an SDL window of this size with its GLES 3 context, instead of the headless one; must
  // come before the first use of the context. False with the reason in error.
  static bool OpenWindow(const std::string& title, int width, int height, std::string& error);
  // None when headless.
  static SDL_Window* Window();
  // Shows the frame buffer's colour on the window; headless, ends the frame as a swap would: the
  // GL queue is flushed and the frame before this one is waited for.
  static void Present(unsigned frameBuffer, int width, int height);
  // GL_RENDERER of the context ("llvmpipe ..." on the software rasteriser).
  static std::string RendererName();
  static bool IsCreated();
};

}  // namespace Engine
