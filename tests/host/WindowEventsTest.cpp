#include "host/WindowEvents.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/scene/World.h"
#include "engine/ui/ScrollRect.h"
#include "tests/engine/ui/UIFixture.h"

namespace {

using Engine::World;

// The window's events as SDL gives them, over a 400 x 400 scroll view of a 1080 x 1920 screen.
class WindowEventsTest : public Testing::UITest {
 protected:
  static constexpr int kWidth = 1080, kHeight = 1920;

  void SetUp() override {
    UITest::SetUp();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    Engine::SceneObject* view = Box("view", {100, 100, 400, 400});
    scroll = view->AddComponent<Engine::ScrollRect>();
    content = static_cast<Engine::UIRect*>(Engine::UIRect::CreateObject("content", view->GetTransform())->GetTransform());
    content->SetAnchorMin({0, 1});
    content->SetAnchorMax({1, 1});
    content->SetPivot({0, 1});
    content->SetSizeDelta({0, 2000});
    scroll->SetContent(content);
    scroll->SetHorizontal(false);
  }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

  // The pointer moves to a point given from the window's top edge, as SDL counts.
  static void MouseTo(int x, int yFromTop) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = yFromTop;
    SDL_PushEvent(&e);
  }
  static void Wheel(float notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = static_cast<Sint32>(notches);
    e.wheel.preciseY = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
  }
  static void Frame() {
    Host::WindowEvents::Pump(kWidth, kHeight);
    World::Current().Step();
  }

  Engine::ScrollRect* scroll = nullptr;
  Engine::UIRect* content = nullptr;
};

TEST_F(WindowEventsTest, TheWheelScrollsTheViewUnderThePointerByVisibleSteps) {
  MouseTo(300, kHeight - 300);  // over the view
  Frame();
  Wheel(-2);  // two notches towards the user: on down the list
  Frame();
  EXPECT_NEAR(content->GetAnchoredPosition().y, 2 * Host::WindowEvents::kScrollPerWheelNotch, 1e-3);
  Wheel(1);
  Frame();
  EXPECT_NEAR(content->GetAnchoredPosition().y, Host::WindowEvents::kScrollPerWheelNotch, 1e-3);

  // Elsewhere the wheel moves nothing.
  MouseTo(800, kHeight - 1500);
  Frame();
  Wheel(-3);
  Frame();
  EXPECT_NEAR(content->GetAnchoredPosition().y, Host::WindowEvents::kScrollPerWheelNotch, 1e-3);
}

}  // namespace
