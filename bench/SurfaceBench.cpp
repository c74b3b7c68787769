// At a phone's 720 x 1280: one render window draw tick (layer swap, camera render into the
// window's own texture, layers back) next to the same camera rendering the same target
// directly; one camera blur (eighth-size blurred copy, upscaled) next to a plain copy, and the
// blur at full size. Each timing waits for the GPU (one pixel read back).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "shell/support/CameraBlur.h"
#include "shell/support/Window.h"

using namespace Engine;
using Vestan::Support::CameraBlur;
using Vestan::Support::Window;

namespace {

constexpr int kWidth = 720, kHeight = 1280, kParts = 40;

void Finish(const RenderTextureDescription& t) { benchmark::DoNotOptimize(RenderTarget::Of(t).ReadRGBA(0, 0, 1, 1)); }

// Fails the run unless the picture shows the character: every part is half green, and its
// middle covers the centre.
void CheckDrawn(benchmark::State& state, const RenderTextureDescription& t) {
  std::vector<uint8_t> centre = RenderTarget::Of(t).ReadRGBA(kWidth / 2, kHeight / 2, 1, 1);
  if (centre.size() != 4 || centre[1] < 64) state.SkipWithError("the character was not drawn");
}

std::shared_ptr<Material> Flat(Color c) {
  auto m = std::make_shared<Material>("flat", "Unlit/Color");
  m->SetColor(c);
  return m;
}

// A character of kParts quads on layer 11 under one root, and the render camera seeing layer 13.
struct Stage {
  Stage() {
    SceneObject* global = SceneObject::Create("Global");
    SceneObject* holder = SceneObject::Create("RenderCamera", global->GetTransform());
    holder->GetTransform()->SetPosition({0, 0, -10});
    camera = holder->AddComponent<Camera>();
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(1);
    camera->SetCullingMask(1 << 13);
    camera->SetEnabled(false);
    target = SceneObject::Create("Hero");
    for (int i = 0; i < kParts; ++i) {
      SceneObject* part = SceneObject::Create("Part" + std::to_string(i), target->GetTransform());
      part->SetLayer(11);
      part->GetTransform()->SetPosition({-0.9f + 0.045f * i, 0, 0.01f * i});
      part->GetTransform()->SetLocalScale({0.3f, 1.2f, 1});
      part->AddComponent<MeshFilter>()->SetBuiltInMesh("Quad");
      part->AddComponent<MeshRenderer>()->SetMaterial(Flat(Color(0.02f * i, 0.5f, 1 - 0.02f * i, 1)));
    }
  }
  ~Stage() { World::Current().Shutdown(); }
  Camera* camera = nullptr;
  SceneObject* target = nullptr;
};

void BM_CameraRenderDirect(benchmark::State& state) {
  Stage stage;
  auto texture = std::make_shared<RenderTexture>(kWidth, kHeight, 24);
  for (const auto& part : stage.target->GetTransform()->Children()) part->SetLayer(13);
  stage.camera->SetTargetTexture(texture);
  for (auto _ : state) {
    stage.camera->Render();
    Finish(*texture);
  }
  CheckDrawn(state, *texture);
}
BENCHMARK(BM_CameraRenderDirect)->Unit(benchmark::kMillisecond);

void BM_WindowDrawTick(benchmark::State& state) {
  Stage stage;
  auto screen = SceneObject::CreateDetached("Screen");
  screen->AddComponent<MeshFilter>()->SetBuiltInMesh("Quad");
  screen->AddComponent<MeshRenderer>();
  auto* window = screen->AddComponent<Window>();
  window->renderTexture = std::make_shared<RenderTexture>(kWidth, kHeight, 24);
  window->material = std::make_shared<Material>("show", "Unlit/Texture");
  window->interval = 0;  // every tick due
  World::Current().Adopt(std::move(screen));
  window->Monitoring(stage.target, false);
  window->waitFrames = 0;
  for (auto _ : state) {
    window->LateUpdate();
    Finish(*window->GetTextureCopy());
  }
  CheckDrawn(state, *window->GetTextureCopy());
}
BENCHMARK(BM_WindowDrawTick)->Unit(benchmark::kMillisecond);

// A picture with hard edges to blur.
std::shared_ptr<RenderTexture> Source() {
  Stage stage;
  auto source = std::make_shared<RenderTexture>(kWidth, kHeight, 24);
  for (const auto& part : stage.target->GetTransform()->Children()) part->SetLayer(13);
  stage.camera->SetTargetTexture(source);
  stage.camera->Render();
  return source;
}

void BM_PlainCopy(benchmark::State& state) {
  auto source = Source();
  auto destination = std::make_shared<RenderTexture>(kWidth, kHeight, 0);
  for (auto _ : state) {
    Graphics::Blit(source.get(), destination);
    Finish(*destination);
  }
  CheckDrawn(state, *destination);
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

void BM_CameraBlur(benchmark::State& state) {
  auto source = Source();
  auto destination = std::make_shared<RenderTexture>(kWidth, kHeight, 0);
  SceneObject* holder = SceneObject::Create("Blurred");
  auto* blur = holder->AddComponent<CameraBlur>();
  blur->shader = std::make_shared<Shader>(std::string(CameraBlur::kBuiltInShader));
  blur->zoom = static_cast<int>(state.range(0));
  for (auto _ : state) {
    blur->OnRenderImage(source, destination);
    Finish(*destination);
  }
  CheckDrawn(state, *destination);
  World::Current().Shutdown();
}
BENCHMARK(BM_CameraBlur)->Arg(8)->Arg(1)->ArgName("zoom")->Unit(benchmark::kMillisecond);

}  // namespace
