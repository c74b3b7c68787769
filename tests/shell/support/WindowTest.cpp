#include "shell/support/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Graphics.h"
#include "engine/scene/World.h"
#include "tests/shell/support/SceneDrawing.h"

namespace {

using Engine::Color;
using Engine::SceneObject;
using Engine::World;
using Testing::Near;
using Testing::PixelOf;
using Vestan::Support::Window;

const Color kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1), kBlue(0, 0, 1, 1), kBlack(0, 0, 0, 1);
constexpr int kWindowLayer = 13;

// The shared render camera at the default path sees only the window layer; targets stand on
// the layers of the default mask (11 and 14) at the origin, in front of it.
class WindowTest : public testing::Test {
 protected:
  WindowTest() {
    SceneObject* global = SceneObject::Create("Global");
    camera = Testing::MakeOrthoCamera("RenderCamera", {0, 0, -10}, 1 << kWindowLayer, nullptr, global->GetTransform());
    camera->SetEnabled(false);
  }

  // A window on a quad of its own, configured before it wakes; no target yet.
  Window* MakeWindow(const char* name, const std::function<void(Window&)>& configure = nullptr) {
    auto object = SceneObject::CreateDetached(name);
    object->AddComponent<Engine::MeshFilter>()->SetBuiltInMesh("Quad");
    display = object->AddComponent<Engine::MeshRenderer>();
    auto* window = object->AddComponent<Window>();
    window->renderTexture = std::make_shared<Engine::RenderTexture>(8, 8, 24);
    window->material = Testing::Flat(Color(1, 1, 1, 1), "Unlit/Texture");
    if (configure) configure(*window);
    World::Current().Adopt(std::move(object));
    return window;
  }
  SceneObject* Target(const char* name, Color c, int layer) {
    return Testing::MakeShape(name, {0, 0, 0}, 1, Testing::Flat(c), layer)->GetSceneObject();
  }
  // Frames run, each marked by whether anything was drawn in it.
  std::vector<bool> Frames(int n) {
    std::vector<bool> drawn;
    for (int i = 0; i < n; ++i) {
      uint64_t before = Engine::Graphics::DrawCallCount();
      World::Current().Step();
      drawn.push_back(Engine::Graphics::DrawCallCount() != before);
    }
    return drawn;
  }
  void Clock(double step) { World::Current().SetClock(std::make_unique<Engine::ManualClock>(step)); }

  Engine::Camera* camera = nullptr;
  Engine::MeshRenderer* display = nullptr;
};

TEST_F(WindowTest, WindowsSharingTheCameraEachShowTheirOwnTargetAndLayersComeBack) {
  Window* a = MakeWindow("ScreenA");
  Engine::MeshRenderer* displayA = display;
  Window* b = MakeWindow("ScreenB");
  EXPECT_EQ(a->renderCamera.Get(), camera);  // found at the default path
  EXPECT_EQ(a->GetMaterial(), nullptr);      // no target, no copies
  SceneObject* red = Target("Red", kRed, 11);
  // In front of the red one but on layer 12, outside the mask: it keeps its layer, unseen.
  SceneObject* cover =
      Testing::MakeShape("Cover", {0, 0, -1}, 1, Testing::Flat(kBlue), 12, red->GetTransform())->GetSceneObject();
  SceneObject* green = Target("Green", kGreen, 14);
  a->Monitoring(red, false);
  b->Monitoring(green, false);
  World::Current().Step();

  ASSERT_NE(a->GetTextureCopy(), nullptr);
  EXPECT_TRUE(Near(PixelOf(*a->GetTextureCopy(), 4, 4), kRed));
  EXPECT_TRUE(Near(PixelOf(*b->GetTextureCopy(), 4, 4), kGreen));
  EXPECT_TRUE(Near(PixelOf(*a->GetTextureCopy(), 0, 0), kBlack));
  EXPECT_EQ(red->GetLayer(), 11);
  EXPECT_EQ(cover->GetLayer(), 12);
  EXPECT_EQ(green->GetLayer(), 14);
  EXPECT_EQ(camera->GetTargetTexture(), nullptr);
  EXPECT_EQ(Engine::RenderTexture::active(), nullptr);
  ASSERT_EQ(a->GetBackups()->size(), 1u);  // the cover is not collected
  // Each display shows its own copy of the template, showing its own texture.
  EXPECT_EQ(displayA->GetMaterial(), a->GetMaterial());
  EXPECT_NE(a->GetMaterial(), b->GetMaterial());
  EXPECT_EQ(a->GetMaterial()->GetRenderTexture(Engine::Material::kMainTexture), a->GetTextureCopy());
  EXPECT_TRUE(Engine::HasFlag(a->GetTextureCopy()->hideFlags, Engine::HideFlags::DontSave));
  EXPECT_TRUE(Engine::HasFlag(a->GetMaterial()->hideFlags, Engine::HideFlags::DontUnloadUnusedAsset));

  // Copy shows the other window's picture; a snapshot reads the window's own.
  a->Copy(*b);
  EXPECT_EQ(displayA->GetMaterial(), b->GetMaterial());
  auto snapshot = b->GenerateSnapshot(Engine::Rect(2, 2, 4, 4));
  ASSERT_NE(snapshot, nullptr);
  EXPECT_EQ(snapshot->width(), 4);
  EXPECT_TRUE(Near(snapshot->GetPixel(1, 1), kGreen));
  Engine::ScopedLogCapture quiet;
  EXPECT_EQ(b->GenerateSnapshot(Engine::Rect(0, 0, 0.5f, 4)), nullptr);  // an empty rectangle
}

TEST_F(WindowTest, TicksFollowTheIntervalWaitFramesAndDuration) {
  struct Case {
    const char* what;
    double step;
    std::function<void(Window&, SceneObject*)> act;  // after a first Monitoring and two frames
    std::vector<bool> drawn;
  } cases[] = {
      {"first tick at once, then one per interval", 0.02, [](Window&, SceneObject*) {}, {true, false, true}},
      {"Monitoring again skips exactly one due tick",
       0.02,
       [](Window& w, SceneObject* t) { w.Monitoring(t, false); },
       {false, false, true, false, true}},
      {"a tick due every frame", 0.05, [](Window&, SceneObject*) {}, {true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clock(c.step);
    Window* w = MakeWindow("Screen");
    SceneObject* t = Target("Red", kRed, 11);
    w->Monitoring(t, false);
    EXPECT_EQ(Frames(2), (std::vector<bool>{true, c.step >= w->interval}));
    c.act(*w, t);
    EXPECT_EQ(Frames(int(c.drawn.size())), c.drawn);
    World::Current().DestroyImmediate(w->GetSceneObject());
    World::Current().DestroyImmediate(t);
  }
  // With a duration of 2 s and a tick every frame of 0.25 s, the ninth tick is past it.
  Clock(0.25);
  Window* w = MakeWindow("Screen");
  SceneObject* t = Target("Red", kRed, 11);
  w->duration = 2;
  w->Monitoring(t, false);
  EXPECT_EQ(Frames(9), (std::vector<bool>{true, true, true, true, true, true, true, true, false}));
  w->Monitoring(t, false);
  EXPECT_EQ(Frames(2), (std::vector<bool>{false, true}));  // the skipped tick, then drawing again
  // A larger waitFrames is left as it is.
  w->waitFrames = 3;
  w->Monitoring(t, false);
  EXPECT_EQ(w->waitFrames, 3);
}

TEST_F(WindowTest, AStaggeredFirstTickComesBetweenOneAndTwoIntervalsAfterTheChange) {
  Clock(0.01);
  Window* w = MakeWindow("Screen", [](Window& w) {
    w.stagger = true;
    w.interval = 0.1f;
  });
  SceneObject* t = Target("Red", kRed, 11);
  for (int round = 0; round < 4; ++round) {
    double called = Engine::Time::time();
    w->Monitoring(t, false);
    w->waitFrames = 0;  // only the phase is looked at here
    int frames = 0;
    while (!Frames(1).front() && frames < 40) ++frames;
    double first = Engine::Time::time() - 0.01 - called;  // the time of the drawing frame
    EXPECT_GE(first, 0.1 - 1e-6);
    EXPECT_LE(first, 0.2 + 0.01 + 1e-6);
  }
}

TEST_F(WindowTest, BindingTiesTheTargetsLifeToTheWindow) {
  for (bool binding : {true, false}) {
    SCOPED_TRACE(binding);
    Window* w = MakeWindow("Screen");
    SceneObject* t = Target("Bound", kRed, 11);
    Engine::Ref<SceneObject> held(t);
    w->Monitoring(t, binding);
    w->SetEnabled(false);
    EXPECT_EQ(t->IsActive(), !binding);
    EXPECT_EQ(w->GetMaterial(), nullptr);  // copies go with the disabling
    w->SetEnabled(true);
    EXPECT_TRUE(t->IsActive());
    World::Current().DestroyImmediate(w->GetSceneObject());
    EXPECT_EQ(static_cast<bool>(held), !binding);
    if (held) World::Current().DestroyImmediate(held.Get());
  }
}

TEST_F(WindowTest, WhatIsMissingIsLoggedAndNothingIsDrawn) {
  Engine::ScopedLogCapture log;
  // No material to copy (the default is not loadable without content): no copies, no ticks.
  Window* bare = MakeWindow("Bare", [](Window& w) { w.material = nullptr; });
  bare->Monitoring(Target("Red", kRed, 11), false);
  EXPECT_EQ(bare->GetMaterial(), nullptr);
  EXPECT_EQ(Frames(2), (std::vector<bool>{false, false}));
  // A direct Draw without a target or copies.
  Window* idle = MakeWindow("Idle");
  idle->Draw();
  EXPECT_EQ(idle->GenerateSnapshot(Engine::Rect(0, 0, 4, 4)), nullptr);
  // Copy from a window without copies gives the display none.
  idle->Copy(*bare);
  EXPECT_EQ(display->GetMaterial(), nullptr);
  std::vector<std::string> texts;
  for (auto& e : log->entries) texts.push_back(e.text);
  EXPECT_NE(
      std::find(texts.begin(), texts.end(), "Window Bare: no material to show the picture with; it draws nothing"),
      texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "Window Idle: Draw needs a camera, a target and its own texture; nothing drawn"),
            texts.end());
}

}  // namespace
