/*
 * Runs the Game bridge against a small Lua image and checks which script functions it calls, in
 * what order and with which arguments. The fixture puts a new ScriptDomain into the static
 * Game::appdomain, and a bridge made afterwards binds its operations from there, so the domain
 * must come before the bridge. The script side writes its calls to the Lua global `record`, which
 * the tests read back through the same domain. Time moves when a test steps the World, and errors
 * are counted through a log capture.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/scene/World.h"
#include "engine/script/LuaValue.h"
#include "shell/script/Game.h"

using namespace Engine;
using Vestan::Game;

namespace {

// A game class that notes every call it receives in the global `record`.
const char* kImage = R"(
record = {}
local function note(...)
  local parts = {}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    parts[#parts + 1] = type(v) == 'userdata' and v.name or tostring(v)
  end
  record[#record + 1] = table.concat(parts, ',')
end
local Base = {}
function Base.Awake() note('Awake') end
local G = setmetatable({}, {__index = Base})
function G.Update() note('Update', frame()) end
function G.OnDestroy() note('OnDestroy') end
function G.OnApplicationPause(p) note('Pause', p) end
function G.StartView(id, name, obj)
  note('StartView', name, obj)
  if name == 'shop' then error('shop failed') end
end
function G.CloseView(id, name) note('CloseView', name) end
function G.OnMessage(text) note('OnMessage', text) end
function G.OnGlobalException(message, data)
  note('OnGlobalException', data)
  if data == 'again' then error('handler failed') end
end
return { ['TavroProject.Game'] = G }
)";

class GameTest : public testing::Test {
 protected:
  void SetUp() override {
    Game::appdomain = std::make_shared<ScriptDomain>();
    lua_State* L = Game::appdomain->State();
    lua_pushcfunction(L, [](lua_State* s) {
      lua_pushinteger(s, static_cast<lua_Integer>(Time::frameCount()));
      return 1;
    });
    lua_setglobal(L, "frame");
    Game::appdomain->LoadImage(kImage, "TavroProject.dll");
  }

  Game* MakeBridge() {
    auto* object = SceneObject::Create("Game");
    World::Current().DontDestroyOnLoad(*object);
    return object->AddComponent<Game>();
  }

  // Joins the Lua table into one string so that a single value crosses to C++, then splits it
  // again; a noted text containing ';' would come apart here.
  std::vector<std::string> Record() {
    LuaValue r = Game::appdomain->Run("return table.concat(record, ';')", "probe");
    std::string all = r.As<std::string>();
    std::vector<std::string> out;
    size_t start = 0;
    // The condition guards only the empty record, which must give no entries rather than one blank
    // one; otherwise the break ends the loop. For "a;b" the second search returns npos, and substr
    // cuts the oversized count down to the rest, "b".
    while (!all.empty()) {
      size_t end = all.find(';', start);
      out.push_back(all.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return out;
  }
};

TEST_F(GameTest, CreationFindsInheritedOperationsAndCallsAwake) {
  Game* game = MakeBridge();
  EXPECT_EQ(Game::sharedGame.Get(), game);
  EXPECT_EQ(Record(), (std::vector<std::string>{"Awake"}));
}

TEST_F(GameTest, UpdateIsThrottledByIntervalOnFrameTime) {
  // A frame at 60 fps lasts 16.7 ms, so two of them (33.3 ms) pass the 33 ms interval and every
  // second frame ticks; at 30 fps one frame is enough. Frame 0 ticks only with interval 0.
  struct Case {
    double fps;
    float interval;
    std::vector<std::string> updates;
  } cases[] = {
      {60, 0.033f, {"Update,2", "Update,4", "Update,6"}},
      {30, 0.033f, {"Update,1", "Update,2", "Update,3", "Update,4", "Update,5", "Update,6"}},
      {60, 0.0f, {"Update,0", "Update,1", "Update,2", "Update,3", "Update,4", "Update,5", "Update,6"}},
  };
  for (const auto& c : cases) {
    // Frame numbers in the expected lists start at 0, so each case needs a fresh world, and SetUp
    // is called again for a new domain with an empty record.
    ResetRegistry::ResetAll();
    SetUp();
    World::Current().SetClock(std::make_unique<ManualClock>(1.0 / c.fps));
    Game* game = MakeBridge();
    game->interval = c.interval;
    World::Current().Run(7);
    auto record = Record();
    record.erase(record.begin());  // Awake
    EXPECT_EQ(record, c.updates) << c.fps << " fps, interval " << c.interval;
  }
}

TEST_F(GameTest, ForwardsPauseMessagesViewsAndDestruction) {
  Game* game = MakeBridge();
  auto* viewObject = SceneObject::Create("MainView");
  World::Current().SetApplicationPaused(true);
  game->DispatchMessage("{\"a\":1}");
  game->StartView(7, "main", viewObject);
  game->CloseView(7, "main");
  Destroy(game->GetSceneObject());
  World::Current().Step();
  EXPECT_EQ(Record(), (std::vector<std::string>{"Awake", "Pause,true", "OnMessage,{\"a\":1}", "StartView,main,MainView",
                                                "CloseView,main", "OnDestroy"}));
  EXPECT_FALSE(Game::sharedGame);
}

TEST_F(GameTest, ViewErrorsReachOnGlobalExceptionOnce) {
  ScopedLogCapture log;
  Game* game = MakeBridge();
  game->StartView(3, "shop", nullptr);
  EXPECT_EQ(log->Count(LogLevel::Error), 1u) << log->All();
  EXPECT_TRUE(log->Contains(LogLevel::Error, "shop failed"));
  EXPECT_EQ(Record().back(), "OnGlobalException,shop");

  // An error inside the handler is logged once and dispatched no further.
  game->DispatchGlobalException("x", "again");
  EXPECT_EQ(log->Count(LogLevel::Error), 2u);
  EXPECT_TRUE(log->Contains(LogLevel::Error, "handler failed"));
  EXPECT_EQ(Record().back(), "OnGlobalException,again");
}

// Each failed tick is an error without the handler; the same error again within a second is
// counted rather than written.
TEST_F(GameTest, UpdateErrorsAreLoggedWithoutTheHandlerAndTheirRepeatsCounted) {
  ScopedLogCapture log;
  // Loaded into the same domain, so the `record` made by the first image still exists and would
  // show a call of this handler.
  Game::appdomain->LoadImage(R"(
    local G = {}
    function G.Awake() end
    function G.Update() error('tick failed') end
    function G.OnGlobalException(m, d) record[#record + 1] = 'handler' end
    return { ['Other.Game'] = G })",
                             "Other.dll");
  Game::project = "Other";
  // OnDestroy, OnApplicationPause, StartView, CloseView and OnMessage are absent from this table;
  // their errors come when the bridge binds, so the capture must exist before it.
  Game* game = MakeBridge();
  game->interval = 0;
  World::Current().Run(3);
  EXPECT_EQ(log->Count(LogLevel::Error), 1u + 5u) << log->All();  // 5 missing operations, 1 failed tick
  EXPECT_TRUE(log->Contains(LogLevel::Error, "tick failed"));
  World::Current().Run(60);
  EXPECT_TRUE(log->Contains(LogLevel::Error, "tick failed (repeated ")) << log->All();
  EXPECT_TRUE(Record().empty());
}

TEST_F(GameTest, WithoutADomainNothingIsCalled) {
  // Undoes the domain from SetUp; the bridge must still register itself as sharedGame.
  Game::appdomain.reset();
  ScopedLogCapture log;
  Game* game = MakeBridge();
  game->StartView(1, "shop", nullptr);
  World::Current().Run(3);
  EXPECT_EQ(Game::sharedGame.Get(), game);
  EXPECT_TRUE(log->entries.empty()) << log->All();
}

}  // namespace
