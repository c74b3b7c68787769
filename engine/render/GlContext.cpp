/*
 * Creates and holds the process's single OpenGL ES context, by one of two routes that exclude each
 * other. OpenWindow must run first to get an SDL window; otherwise the first Ensure builds a
 * surfaceless EGL context. Both record their handles in one shared state and set its created flag
 * as their last step, so a failed attempt does not pass for a working context. Present then picks
 * its behaviour by whether a window is stored.
 */
#include "engine/render/GlContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>

#include <cstring>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/render/Gl.h"

namespace Engine {

namespace {
// The EGL handles are filled in on the headless route, the SDL ones on the window route.
// previousFrame is the fence of the last headless frame and stays null until one has been
// presented.
struct ContextState {
  bool created = false;
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  SDL_Window* window = nullptr;
  SDL_GLContext sdlContext = nullptr;
  GLsync previousFrame = nullptr;
};
// Never destroyed: the context lives as long as the process.
ContextState& State() {
  static auto* state = new ContextState;
  return *state;
}

// Matches a whole word in a space-separated list, because a plain substring search would also
// accept a longer name that starts the same way: "EGL_KHR_surfaceless" inside
// "EGL_KHR_surfaceless_context" is rejected since '_' follows it. After a rejected hit the search
// resumes behind it. A null list counts as having no extensions.
bool HasExtension(const char* list, const char* name) {
  if (!list) return false;
  size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)); p += n)
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  return false;
}

void CreateHeadless() {
  auto& s = State();
  // Querying without a display yields the client extensions, which must be known before a platform
  // display can be asked for. EGL returns null here if it does not support such a query, and that
  // ends in the error below.
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
    throw Error(
        "No OpenGL ES context: EGL has no surfaceless platform (EGL_MESA_platform_surfaceless); install Mesa's "
        "EGL driver (libegl-mesa0) and its software rasteriser (libgl1-mesa-dri)");
  // This is an extension function, so its address is looked up at run time instead of being
  // linked.
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) throw Error("No OpenGL ES context: EGL lacks eglGetPlatformDisplayEXT");
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
    throw Error(Log::Format(
        "No OpenGL ES context: the surfaceless EGL display does not initialise (EGL error 0x{0:x}); is Mesa's "
        "driver (libgl1-mesa-dri) installed?",
        eglGetError()));
  s.display = display;
  if (!eglBindAPI(EGL_OPENGL_ES_API)) throw Error("No OpenGL ES context: EGL cannot bind the OpenGL ES API");
  const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
  // The context is made current with no surface at all, which EGL permits only with this
  // extension.
  if (!HasExtension(extensions, "EGL_KHR_surfaceless_context"))
    throw Error("No OpenGL ES context: the EGL display lacks EGL_KHR_surfaceless_context");
  EGLConfig config = nullptr;
  EGLint count = 0;
  const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
  // Finding no matching configuration is not yet a failure: with EGL_KHR_no_config_context a
  // context can be created from a null configuration, so config is set back to null and passed on.
  if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0) {
    if (!HasExtension(extensions, "EGL_KHR_no_config_context"))
      throw Error("No OpenGL ES context: EGL offers no configuration for OpenGL ES 3");
    config = nullptr;
  }
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT)
    throw Error(Log::Format("No OpenGL ES context: EGL cannot create an OpenGL ES 3.0 context (EGL error 0x{0:x})",
                            eglGetError()));
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
    throw Error(
        Log::Format("No OpenGL ES context: EGL cannot make the context current (EGL error 0x{0:x})", eglGetError()));
  s.context = context;
  s.created = true;
}
}  // namespace

// Once a context exists this returns at once without making it current again, so GL work belongs
// on the thread that created it.
void GlContext::Ensure() {
  auto& s = State();
  if (s.created) return;
  CreateHeadless();
}

bool GlContext::OpenWindow(const std::string& title, int width, int height, std::string& error) {
  auto& s = State();
  if (s.created) {
    error = "the drawing context already exists";
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = Log::Format("SDL cannot start its video ({0})", SDL_GetError());
    return false;
  }
  // SDL reads these attributes when it creates the window and the context, so they have to be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  s.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!s.window) {
    error = Log::Format("SDL cannot open a window ({0})", SDL_GetError());
    return false;
  }
  s.sdlContext = SDL_GL_CreateContext(s.window);
  if (!s.sdlContext) {
    error = Log::Format("SDL cannot create an OpenGL ES 3.0 context ({0})", SDL_GetError());
    // The window pointer must be cleared along with the window, because Present and Window take a
    // non-null pointer as window mode, and a later Ensure may still create a headless context.
    SDL_DestroyWindow(s.window);
    s.window = nullptr;
    return false;
  }
  // An interval of 1 makes each swap wait for the display's vertical refresh, which paces the
  // frames in window mode.
  SDL_GL_SetSwapInterval(1);
  s.created = true;
  return true;
}

SDL_Window* GlContext::Window() { return State().window; }

void GlContext::Present(unsigned frameBuffer, int width, int height) {
  auto& s = State();
  if (!s.window) {
    // The frame ends as a swap of two buffers would: it is handed to llvmpipe, and the one before
    // it must be drawn. Without this the driver keeps queueing every frame's draws and their
    // memory for the whole run; a flush alone still lets many frames pile up behind the
    // rasteriser, which a swap chain never does.
    GLsync drawn = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    // The first frame has no predecessor to wait for. After that, frame 3 waits for the fence of
    // frame 2 and leaves its own for frame 4, so the queue holds little more than one frame. The
    // flush above has already sent the commands off, so the wait needs no flush flag.
    if (s.previousFrame) {
      glClientWaitSync(s.previousFrame, 0, GL_TIMEOUT_IGNORED);
      glDeleteSync(s.previousFrame);
    }
    s.previousFrame = drawn;
    return;
  }
  int w = 0, h = 0;
  // The drawable size is in pixels and can differ from the window size on high-density displays,
  // so the blit scales the picture to it with linear filtering.
  SDL_GL_GetDrawableSize(s.window, &w, &h);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, frameBuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, width, height, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  SDL_GL_SwapWindow(s.window);
}

std::string GlContext::RendererName() {
  Ensure();
  // glGetString returns null on an error, and building a std::string from null is undefined, so an
  // empty name is returned instead.
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return name ? name : "";
}

bool GlContext::IsCreated() { return State().created; }

}  // namespace Engine
