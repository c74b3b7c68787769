// A phone-sized frame: 2,000 sprites drawn by a camera plus an overlay canvas of 500 images and
// 200 text labels, drawn by the engine, next to a minimal program of raw GLES calls that draws
// the same triangles with the same textures in the same number of draw calls (recorded from
// the engine's frame). Counters: draw calls after batching, glyphs rasterised on the second
// frame, GL objects live before a scene is loaded and after it is unloaded.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameRenderer.h"
#include "engine/render/GlContext.h"
#include "engine/render/GlDraw.h"
#include "engine/render/GlObjects.h"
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

std::shared_ptr<Texture2D> Checker(int size) {
  auto t = std::make_shared<Texture2D>(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      t->SetPixel(x, y, ((x / 8 + y / 8) % 2) ? Color(1, 0.8f, 0.2f, 1) : Color(0.2f, 0.4f, 1, 0.8f));
  t->Apply();
  return t;
}

UIRect* Place(const std::string& name, Transform* parent, Rect r) {
  auto* rect = static_cast<UIRect*>(UIRect::CreateObject(name, parent)->GetTransform());
  rect->SetAnchorMin({0, 0});
  rect->SetAnchorMax({0, 0});
  rect->SetPivot({0, 0});
  rect->SetSizeDelta(r.size());
  rect->SetAnchoredPosition(r.min());
  return rect;
}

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

// The same triangles, textures and number of draws in raw GLES calls.
void BM_RawGlesAnchor(benchmark::State& state) {
  Screen::SetSize(kWidth, kHeight);
  UIRenderer::Install();
  BuildFrame();
  World::Current().Step();
  std::vector<Recorded> calls;
  GlDraw::SetObserver([&](const DrawCall& call, unsigned texture) {
    calls.push_back(
        {{call.vertices.begin(), call.vertices.end()}, {call.indices.begin(), call.indices.end()}, call.mvp, texture});
  });
  World::Current().Step();
  GlDraw::SetObserver(nullptr);

  GLuint program = glCreateProgram();
  GLuint vs = Compile(GL_VERTEX_SHADER, kVertex), fs = Compile(GL_FRAGMENT_SHADER, kFragment);
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glBindAttribLocation(program, 0, "a_position");
  glBindAttribLocation(program, 1, "a_color");
  glBindAttribLocation(program, 2, "a_uv");
  glLinkProgram(program);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked || calls.empty()) state.SkipWithError("no program or no draws to replay");
  GLint mvp = glGetUniformLocation(program, "u_mvp"), sampler = glGetUniformLocation(program, "u_texture");
  GLuint fbo, color, depth, vao, vbo, ibo;
  glGenFramebuffers(1, &fbo);
  glGenTextures(1, &color);
  glBindTexture(GL_TEXTURE_2D, color);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kWidth, kHeight);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  glGenBuffers(1, &ibo);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
  auto stride = static_cast<GLsizei>(sizeof(DrawVertex));
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(DrawVertex, position)));
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(DrawVertex, color)));
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(DrawVertex, uv)));
  glUseProgram(program);
  glUniform1i(sampler, 0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);
  glViewport(0, 0, kWidth, kHeight);
  for (auto _ : state) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glClearColor(0.19f, 0.3f, 0.47f, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    for (const Recorded& c : calls) {
      glBindTexture(GL_TEXTURE_2D, c.texture);
      glUniformMatrix4fv(mvp, 1, GL_FALSE, c.mvp.m.data());
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(c.vertices.size() * sizeof(DrawVertex)), c.vertices.data(),
                   GL_STREAM_DRAW);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(c.indices.size() * sizeof(uint32_t)),
                   c.indices.data(), GL_STREAM_DRAW);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indices.size()), GL_UNSIGNED_INT, nullptr);
    }
    Finish();
  }
  state.counters["draw_calls"] = static_cast<double>(calls.size());
  glDeleteProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &color);
  glDeleteRenderbuffers(1, &depth);
  glDeleteVertexArrays(1, &vao);
  glDeleteBuffers(1, &vbo);
  glDeleteBuffers(1, &ibo);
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
BENCHMARK(BM_GlObjectsAfterSceneUnload)->Unit(benchmark::kMillisecond)->Iterations(3);
