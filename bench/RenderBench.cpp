// A phone-sized frame: 2,000 sprites drawn by a camera plus an overlay canvas of 500 images and
// 200 text labels, drawn by the engine, next to a minimal program of raw GLES calls that draws
// the same triangles with the same textures in the same number of draw calls (recorded from
// the engine's frame). Counters: draw calls after batching, glyphs rasterised on the second
// frame, GL objects live before a scene is loaded and after it is unloaded. The two also take
// turns inside each iteration of one benchmark, which gives their ratio under the same load.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchScene.h"
#include "engine/assets/Resources.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/GlContext.h"
#include "engine/render/GlDraw.h"
#include "engine/render/GlObjects.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "engine/uirender/TextDrawer.h"
#include "engine/uirender/UIRenderer.h"

using namespace Engine;

namespace {

constexpr int kWidth = 720, kHeight = 1280;

using BenchScene::Checker;
using BenchScene::Place;

// Builds the frame's content in the active scene.
void BuildFrame() {
  auto spriteSheet = Checker(64);
  auto imageSheet = Checker(32);
  SceneObject* eye = SceneObject::Create("Camera");
  eye->GetTransform()->SetPosition({0, 0, -10});
  auto* camera = eye->AddComponent<Camera>();
  camera->SetOrthographic(true);
  camera->SetOrthographicSize(6.4f);
  for (int i = 0; i < 2000; ++i) {
    SceneObject* o = SceneObject::Create("Sprite");
    o->GetTransform()->SetPosition({-3.4f + (i % 40) * 0.17f, -6 + (i / 40) * 0.24f, 0});
    auto* s = o->AddComponent<SpriteRenderer>();
    s->SetSprite(Sprite::Create(spriteSheet, Rect(static_cast<float>((i % 4) * 16), 0, 16, 16), {0.5f, 0.5f}, 100));
  }
  SceneObject* canvasObject = UIRect::CreateObject("Canvas");
  canvasObject->AddComponent<Canvas>();
  Transform* root = canvasObject->GetTransform();
  UIRect* images = Place("Images", root, Rect(0, 0, kWidth, kHeight));
  for (int i = 0; i < 500; ++i) {
    UIRect* r =
        Place("Image", images, Rect(static_cast<float>((i % 20) * 36), static_cast<float>((i / 20) * 24), 32, 20));
    r->GetSceneObject()->AddComponent<Image>()->SetSprite(
        Sprite::Create(imageSheet, Rect(static_cast<float>((i % 2) * 16), 0, 16, 16)));
  }
  UIRect* labels = Place("Labels", root, Rect(0, 640, kWidth, 640));
  for (int i = 0; i < 200; ++i) {
    UIRect* r =
        Place("Label", labels, Rect(static_cast<float>((i % 4) * 180), static_cast<float>((i / 4) * 12), 180, 16));
    auto* text = r->GetSceneObject()->AddComponent<Text>();
    text->SetText("Label " + std::to_string(i));
    text->SetFontSize(11);
  }
}

// Blocks until GL has carried out the commands given so far. Without it the loops would time the
// queueing of the work and not the drawing.
void Finish() { glFinish(); }

// The engine's frame, after a first frame has filled caches.
void BM_EngineFrame(benchmark::State& state) {
  Screen::SetSize(kWidth, kHeight);
  UIRenderer::Install();
  BuildFrame();
  World::Current().Step();
  uint64_t glyphsBefore = TextDrawer::Atlas().glyphsRasterized();
  World::Current().Step();
  state.counters["glyphs_rasterised_2nd_frame"] =
      static_cast<double>(TextDrawer::Atlas().glyphsRasterized() - glyphsBefore);
  Finish();
  uint64_t framesBefore = FrameRenderer::FrameCount();
  for (auto _ : state) {
    World::Current().Step();
    Finish();
  }
  state.counters["draw_calls"] = static_cast<double>(FrameRenderer::LastFrameDrawCalls());
  if (FrameRenderer::FrameCount() - framesBefore != static_cast<uint64_t>(state.iterations()) ||
      FrameRenderer::LastFrameDrawCalls() == 0)
    state.SkipWithError("the frames were not drawn");
  World::Current().Shutdown();
}

// One recorded draw: what the raw program streams and binds.
struct Recorded {
  // Vertices and indices are copied out of the draw call, because they are replayed long after the
  // observer has returned. The texture is kept as a bare GL name, so the engine's scene must stay
  // alive during the replay.
  std::vector<DrawVertex> vertices;
  std::vector<uint32_t> indices;
  Matrix4x4 mvp;
  unsigned texture = 0;
};

const char* kVertex = R"(#version 300 es
in vec3 a_position; in vec4 a_color; in vec2 a_uv;
uniform mat4 u_mvp;
out vec4 v_color; out vec2 v_uv;
void main() { v_color = a_color; v_uv = a_uv; gl_Position = u_mvp * vec4(a_position, 1.0); }
)";
const char* kFragment = R"(#version 300 es
precision highp float;
in vec4 v_color; in vec2 v_uv;
uniform sampler2D u_texture;
out vec4 fragColor;
void main() { fragColor = texture(u_texture, v_uv) * v_color; }
)";

GLuint Compile(GLenum kind, const char* source) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  return s;
}

// The same triangles, textures and number of draws in raw GLES calls, into a target of the
// screen's size.
class RawReplay {
 public:
  explicit RawReplay(std::vector<Recorded> calls) : calls_(std::move(calls)) {
    program_ = glCreateProgram();
    vs_ = Compile(GL_VERTEX_SHADER, kVertex);
    fs_ = Compile(GL_FRAGMENT_SHADER, kFragment);
    glAttachShader(program_, vs_);
    glAttachShader(program_, fs_);
    glBindAttribLocation(program_, 0, "a_position");
    glBindAttribLocation(program_, 1, "a_color");
    glBindAttribLocation(program_, 2, "a_uv");
    glLinkProgram(program_);
    GLint linked = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    linked_ = linked == GL_TRUE;
    mvp_ = glGetUniformLocation(program_, "u_mvp");
    sampler_ = glGetUniformLocation(program_, "u_texture");
    glGenFramebuffers(1, &fbo_);
    glGenTextures(1, &color_);
    glBindTexture(GL_TEXTURE_2D, color_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
    auto stride = static_cast<GLsizei>(sizeof(DrawVertex));
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(DrawVertex, position)));
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(DrawVertex, color)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(DrawVertex, uv)));
  }
  ~RawReplay() {
    glDeleteProgram(program_);
    glDeleteShader(vs_);
    glDeleteShader(fs_);
    glDeleteFramebuffers(1, &fbo_);
    glDeleteTextures(1, &color_);
    glDeleteRenderbuffers(1, &depth_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
  }
  RawReplay(const RawReplay&) = delete;
  RawReplay& operator=(const RawReplay&) = delete;

  bool Ready() const { return linked_ && !calls_.empty(); }
  size_t DrawCalls() const { return calls_.size(); }

  // One frame, finished. The state is set each frame: the engine may draw between two of them.
  void Frame() const {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, kWidth, kHeight);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glUseProgram(program_);
    glUniform1i(sampler_, 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0.19f, 0.3f, 0.47f, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    for (const Recorded& c : calls_) {
      glBindTexture(GL_TEXTURE_2D, c.texture);
      glUniformMatrix4fv(mvp_, 1, GL_FALSE, c.mvp.m.data());
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(c.vertices.size() * sizeof(DrawVertex)),
                   c.vertices.data(), GL_STREAM_DRAW);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(c.indices.size() * sizeof(uint32_t)),
                   c.indices.data(), GL_STREAM_DRAW);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indices.size()), GL_UNSIGNED_INT, nullptr);
    }
    Finish();
  }

 private:
  std::vector<Recorded> calls_;
  GLuint program_ = 0, vs_ = 0, fs_ = 0, fbo_ = 0, color_ = 0, depth_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
  GLint mvp_ = -1, sampler_ = -1;
  bool linked_ = false;
};

// The engine's draws of one frame (after a first one has filled caches), as the replay streams them.
std::vector<Recorded> RecordFrame() {
  World::Current().Step();
  std::vector<Recorded> calls;
  GlDraw::SetObserver([&](const DrawCall& call, unsigned texture) {
    calls.push_back(
        {{call.vertices.begin(), call.vertices.end()}, {call.indices.begin(), call.indices.end()}, call.mvp, texture});
  });
  World::Current().Step();
  GlDraw::SetObserver(nullptr);
  return calls;
}

void BM_RawGlesAnchor(benchmark::State& state) {
  Screen::SetSize(kWidth, kHeight);
  UIRenderer::Install();
  BuildFrame();
  {
    RawReplay replay(RecordFrame());
    if (!replay.Ready()) state.SkipWithError("no program or no draws to replay");
    for (auto _ : state) replay.Frame();
    state.counters["draw_calls"] = static_cast<double>(replay.DrawCalls());
  }
  World::Current().Shutdown();
}

// Wall time and the CPU time of this thread (as the CPU column: llvmpipe draws on threads of its
// own), in milliseconds.
struct Clocks {
  double wall = 0, cpu = 0;
  static Clocks Now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    auto wall = std::chrono::steady_clock::now().time_since_epoch();
    return {std::chrono::duration<double, std::milli>(wall).count(), t.tv_sec * 1e3 + t.tv_nsec / 1e6};
  }
  Clocks operator-(const Clocks& o) const { return {wall - o.wall, cpu - o.cpu}; }
  Clocks& operator+=(const Clocks& o) {
    wall += o.wall, cpu += o.cpu;
    return *this;
  }
};

// The recorded draws submitted again through the engine's own drawing path (its shaders and
// states) without walking the scene: what the engine's frame costs besides the walk.
class SubmitReplay {
 public:
  SubmitReplay() {
    GlDraw::SetObserver([this](const DrawCall& call, unsigned) {
      calls_.push_back(
          {call, {call.vertices.begin(), call.vertices.end()}, {call.indices.begin(), call.indices.end()}});
    });
    World::Current().Step();
    GlDraw::SetObserver(nullptr);
    for (Call& c : calls_) c.call.vertices = c.vertices, c.call.indices = c.indices;
  }

  void Frame() const {
    RenderTarget& screen = RenderTarget::Screen();
    screen.BindForDrawing();
    glViewport(0, 0, kWidth, kHeight);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xff);
    glClearColor(0.19f, 0.3f, 0.47f, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    for (const Call& c : calls_) GlDraw::Submit(c.call);
    GlContext::Present(screen.ReadFrameBuffer(), screen.width(), screen.height());
    Finish();
  }

 private:
  struct Call {
    DrawCall call;
    std::vector<DrawVertex> vertices;
    std::vector<uint32_t> indices;
  };
  std::vector<Call> calls_;
};

// What changes between the engine's frames: nothing (the camera and the canvas draw what they
// built before); a sprite moves and an image changes colour (both are built again where they
// lie); or those and a change that is not one object's own (a layer set, an image disabled and
// enabled again), so the camera and the canvas walk everything again.
enum class Changing { Nothing = 0, OneSpriteAndOneImage = 1, Everything = 2 };

// The engine's frame against the replay taking turns inside each iteration (a few frames of
// one, then as many of the other), so a change in the machine's load falls on both alike. A
// third turn submits the recorded draws through the engine's drawing path alone. Counters: each
// side's time per frame, wall and CPU, and the engine's over the replay's.
void BM_FrameAgainstAnchor(benchmark::State& state) {
  constexpr int kFramesPerTurn = 4;
  const auto changes = static_cast<Changing>(state.range(0));
  const bool changing = changes != Changing::Nothing;
  Screen::SetSize(kWidth, kHeight);
  UIRenderer::Install();
  BuildFrame();
  {
    RawReplay replay(RecordFrame());
    SubmitReplay submits;
    if (!replay.Ready()) state.SkipWithError("no program or no draws to replay");
    Transform* moving = SceneObject::Find("Sprite")->GetTransform();
    Image* recoloured = SceneObject::Find("Image")->GetComponent<Image>();
    Finish();
    uint64_t framesBefore = FrameRenderer::FrameCount();
    Clocks engine, anchor, submit;
    int frame = 0;
    for (auto _ : state) {
      Clocks start = Clocks::Now();
      for (int i = 0; i < kFramesPerTurn; ++i) {
        if (changing) {
          ++frame;
          moving->SetLocalPosition({-3.4f, -6 + 0.01f * static_cast<float>(frame % 2), 0});
          recoloured->SetColor(frame % 2 ? Color(1, 1, 1, 1) : Color(1, 1, 1, 0.99f));
        }
        if (changes == Changing::Everything) {
          moving->GetSceneObject()->SetLayer(0);
          recoloured->SetEnabled(false);
          recoloured->SetEnabled(true);
        }
        World::Current().Step();
        Finish();
      }
      Clocks middle = Clocks::Now();
      for (int i = 0; i < kFramesPerTurn; ++i) replay.Frame();
      Clocks end = Clocks::Now();
      for (int i = 0; i < kFramesPerTurn; ++i) submits.Frame();
      Clocks last = Clocks::Now();
      engine += middle - start;
      anchor += end - middle;
      submit += last - end;
    }
    double frames = static_cast<double>(state.iterations()) * kFramesPerTurn;
    state.counters["engine_wall_ms"] = engine.wall / frames;
    state.counters["anchor_wall_ms"] = anchor.wall / frames;
    state.counters["engine_cpu_ms"] = engine.cpu / frames;
    state.counters["anchor_cpu_ms"] = anchor.cpu / frames;
    state.counters["submit_cpu_ms"] = submit.cpu / frames;
    state.counters["wall_ratio"] = anchor.wall > 0 ? engine.wall / anchor.wall : 0;
    state.counters["cpu_ratio"] = anchor.cpu > 0 ? engine.cpu / anchor.cpu : 0;
    if (FrameRenderer::FrameCount() - framesBefore != static_cast<uint64_t>(frames) ||
        FrameRenderer::LastFrameDrawCalls() != replay.DrawCalls())
      state.SkipWithError("the engine's frames were not drawn as recorded");
    if (changing) {
      // The moved sprite's corner in the next frame's first draw: built again, not kept.
      moving->SetLocalPosition({-3.4f, -5, 0});
      float drawnY = 0;
      GlDraw::SetObserver([&](const DrawCall& call, unsigned) {
        if (drawnY == 0 && !call.vertices.empty()) drawnY = call.vertices.front().position.y;
      });
      World::Current().Step();
      GlDraw::SetObserver(nullptr);
      if (std::abs(drawnY - (-5 - 0.08f)) > 1e-3f) state.SkipWithError("the changed frames were not built again");
    }
  }
  World::Current().Shutdown();
}

// GL objects live before a scene with pictures, render targets and texts is loaded, and after
// it is replaced by an empty one and unused assets are unloaded.
void BM_GlObjectsAfterSceneUnload(benchmark::State& state) {
  Screen::SetSize(kWidth, kHeight);
  UIRenderer::Install();
  World& world = World::Current();
  world.SetSceneSource([](const std::string& name) {
    std::vector<std::unique_ptr<SceneObject>> roots;
    if (name == "Empty") return roots;
    roots.push_back(SceneObject::CreateDetached("Holder"));
    return roots;
  });
  world.LoadSceneNow("Empty");
  world.Step();
  world.Step();
  int before = GlObjects::Live();
  int loaded = 0, after = 0;
  for (auto _ : state) {
    world.LoadSceneNow("Heavy");
    BuildFrame();
    auto target = std::make_shared<RenderTexture>(256, 256, 24, RenderTextureFormat::ARGB32, 4);
    Camera::Find("Camera")->SetTargetTexture(target);
    RawImage* raw = Place("Raw", Canvas::RootCanvasesInDrawOrder().front()->GetTransform(), Rect(0, 0, 64, 64))
                        ->GetSceneObject()
                        ->AddComponent<RawImage>();
    raw->SetTexture(target);
    target.reset();
    world.Step();
    world.Step();
    loaded = GlObjects::Live();
    world.LoadSceneNow("Empty");
    Resources::UnloadUnusedAssets();
    world.Step();
    after = GlObjects::Live();
  }
  state.counters["gl_objects_before"] = before;
  state.counters["gl_objects_loaded"] = loaded;
  state.counters["gl_objects_after_unload"] = after;
  if (loaded <= before) state.SkipWithError("the scene made no GL objects");
  world.Shutdown();
}

}  // namespace

// Wall time: llvmpipe draws on its own threads.
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_RawGlesAnchor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_FrameAgainstAnchor)
    ->ArgName("changing")
    ->Arg(static_cast<int>(Changing::Nothing))
    ->Arg(static_cast<int>(Changing::OneSpriteAndOneImage))
    ->Arg(static_cast<int>(Changing::Everything))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);
BENCHMARK(BM_GlObjectsAfterSceneUnload)->Unit(benchmark::kMillisecond)->Iterations(3);
