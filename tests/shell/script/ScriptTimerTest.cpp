#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/script/LuaValue.h"
#include "shell/script/Game.h"
#include "shell/script/ScriptBindings.h"

using namespace Engine;
using Vestan::Game;

namespace {

const char* kImage = R"(
local G = {}
function G.Awake() end
function G.Update() end
function G.OnDestroy() end
function G.OnApplicationPause(p) end
function G.StartView(id, name, obj) end
function G.CloseView(id, name) end
function G.OnMessage(t) end
function G.OnGlobalException(m, d) end
return { ['TavroProject.Game'] = G }
)";

class ScriptTimerTest : public testing::Test {
 protected:
  void SetUp() override {
    World::Current().SetClock(std::make_unique<ManualClock>(1.0 / 60));
    Game::appdomain = std::make_shared<ScriptDomain>();
    Vestan::ScriptBindings::Install(*Game::appdomain);
    Game::appdomain->LoadImage(kImage, "TavroProject.dll");
    bridge = SceneObject::Create("Game");
    World::Current().DontDestroyOnLoad(*bridge);
    bridge->AddComponent<Game>();
  }
  LuaValue Run(const std::string& code) { return Game::appdomain->Run(code, "test"); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) World::Current().Step();
  }

  SceneObject* bridge = nullptr;
};

// One-shot and repeating calls on the frame clock: each fires when due, a cancelled one never,
// an error in one is logged and the timer goes on; destroying the owner (the Game bridge by
// default) cancels what is left.
TEST_F(ScriptTimerTest, DelayedAndRepeatingCallsFireOnTheFrameClockUntilTheirOwnerGoes) {
  ScopedLogCapture log;
  Run(R"(
    log, ticks = {}, 0
    once = Vestan.Timer.After(0.1, function() log[#log + 1] = 'once@' .. ticks end)
    every = Vestan.Timer.Every(0.05, function()
      ticks = ticks + 1
      if ticks == 2 then error('tick failed') end
    end)
    gone = Vestan.Timer.After(0.05, function() log[#log + 1] = 'cancelled one ran' end)
    gone:Cancel()
  )");
  Frames(13);  // 0.2 s of frame time
  EXPECT_EQ(Run("return table.concat(log, ',')").As<std::string>(),
            "once@1");  // timers due in one frame fire in the order they were made
  EXPECT_EQ(Run("return ticks").As<int>(), 4);
  EXPECT_NE(log->All().find("tick failed"), std::string::npos);
  EXPECT_FALSE(Run("return once.active").As<bool>());
  EXPECT_TRUE(Run("return every.active").As<bool>());

  Engine::Destroy(bridge);
  Frames(1);
  EXPECT_FALSE(Run("return every.active").As<bool>());
}

// A timer on a behaviour of the script's choice goes with that behaviour.
TEST_F(ScriptTimerTest, ATimerOnAnotherOwnerIsCancelledWhenItIsDisabled) {
  SceneObject* holder = SceneObject::Create("Holder");
  Game::appdomain
      ->Run("return function(owner) n = 0; t = Vestan.Timer.Every(0.02, function() n = n + 1 end, owner) end", "test")
      .As<LuaFunction>()
      .Call<void>(static_cast<Behaviour*>(holder->AddComponent<Game>()));
  Frames(4);
  int before = Run("return n").As<int>();
  EXPECT_GT(before, 0);
  holder->GetComponent<Game>()->SetEnabled(false);
  Frames(4);
  EXPECT_EQ(Run("return n").As<int>(), before);
  EXPECT_FALSE(Run("return t.active").As<bool>());
}

TEST_F(ScriptTimerTest, BadArgumentsAreScriptErrors) {
  const std::pair<const char*, const char*> cases[] = {
      {"Vestan.Timer.Every(0, function() end)", "period must be a positive"},
      {"Vestan.Timer.Every(-1, function() end)", "period must be a positive"},
      {"Vestan.Timer.After(1/0, function() end)", "finite"},
      {"Vestan.Timer.After(1, nil)", "function"},
  };
  for (const auto& [code, reason] : cases) {
    std::string message;
    try {
      Run(code);
    } catch (const std::exception& e) {
      message = e.what();
    }
    EXPECT_NE(message.find(reason), std::string::npos) << code << ": " << message;
  }
}

}  // namespace
