#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/assets/AudioClip.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/LogRateLimit.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "engine/platform/Paths.h"
#include "engine/scene/World.h"
#include "engine/script/LuaValue.h"
#include "engine/script/ScriptBudget.h"
#include "engine/script/ScriptValue.h"
#include "shell/app/Enter.h"
#include "shell/app/ShellTypes.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/core/Loader.h"
#include "shell/script/Game.h"
#include "shell/ui/ScrollList.h"
#include "shell/views/Trigger.h"
#include "tests/support/store/StoreFixture.h"

namespace {

using namespace Engine;
namespace fs = std::filesystem;
using App::Enter;
using Vestan::Game;
using Vestan::Core::AssetBundleLoader;
using Vestan::Core::Loader;

// The game's entry class: it counts its frames, runs `firstFrame` in the first one and
// `laterFrames` in each one after.
std::string Image(const std::string& firstFrame, const std::string& laterFrames = "") {
  return "frames = 0\n"
         "local G = {}\n"
         "function G.Awake() end\n"
         "function G.Update()\n"
         "  frames = frames + 1\n"
         "  if frames == 1 then\n" +
         firstFrame +
         "\n  else\n" + laterFrames +
         "\n  end\n"
         "end\n"
         "function G.OnDestroy() end\n"
         "function G.OnApplicationPause(p) end\n"
         "function G.StartView(id, name, obj) end\n"
         "function G.CloseView(id, name) end\n"
         "function G.OnMessage(t) end\n"
         "function G.OnGlobalException(m, d) end\n"
         "return { ['TavroProject.Game'] = G }\n";
}

// Boots a packed code image the way the app does (boot component, bindings, bridge).
class ScriptContainmentTest : public Testing::StoreTest {
 protected:
  // Adds the component types to the store fixture's setup, as the scripts add components by name.
  // The loop below repeats both steps after each reset.
  void SetUp() override {
    StoreTest::SetUp();
    App::ShellTypes::RegisterAll();
  }

  void Boot(const std::string& image) {
    auto pack = WritePack(
        "base.pack", {ManifestBundle({{"app/configs/script", {}}}),
                      TextBundle("app/configs/script", {{"Assets/App/Configs/script/TavroProject.dll.bytes", image}})});
    AssetBundleLoader::Instance().Startup({pack});
    SceneObject::Create("Scene")->AddComponent<Enter>();
    World::Current().Step();
    ASSERT_TRUE(Game::sharedGame) << log_->All();
    Game::sharedGame->interval = 0;
  }
  int Frames() { return Game::appdomain->Run("return frames", "probe").As<int>(); }
};

TEST_F(ScriptContainmentTest, HostileScriptsAreRefusedOrStoppedAndTheShellRunsOn) {
  // A file outside the content folders, and a link inside the data folder that leads to it.
  std::string secret = (dir_ / "secret.txt").string();
  std::ofstream(secret) << "secret";
  std::filesystem::create_symlink(secret, Paths::dataFolder() / "link.txt");
  struct Case {
    const char* name;
    std::string attack;
    const char* logged;
    double seconds = 0.05;
    size_t megabytes = 48;
  } cases[] = {
      {"upload of an absolute path",
       "Vestan.Network.SharedNetwork():Upload('http://127.0.0.1:9/u', '" + secret + "', nil, nil)",
       "refused the file name"},
      {"upload through ..",
       "Vestan.Network.SharedNetwork():Upload('http://127.0.0.1:9/u', '../../secret.txt', nil, nil)",
       "refused the file name"},
      {"upload through a link", "Vestan.Network.SharedNetwork():Upload('http://127.0.0.1:9/u', 'link.txt', nil, nil)",
       "refused the file name"},
      {"local read through a request", "Vestan.Network.SharedNetwork():Load('file://" + secret + "', nil, nil)",
       "refused the file name"},
      {"web cache outside the data folder", "Vestan.Core.Loader.WebCache = '" + dir_.path().string() + "'",
       "the script writes files only inside the data folder"},
      {"bundle from /proc", "Vestan.Core.AssetBundleLoader.Instance:LoadFromFile('x', '/proc/self/environ')",
       "refused the file name"},
      {"endless loop", "while true do end", "script call exceeded 0.05 s"},
      {"a loop that catches the limit", "while true do pcall(function() while true do end end) end",
       "script call exceeded 0.05 s"},
      {"a message handler that loops", "xpcall(function() while true do end end, function() while true do end end)",
       "script call exceeded 0.05 s"},
      {"a message handler that loops, called again and again",
       "while true do xpcall(function() while true do end end, function() while true do end end) end",
       "script call exceeded 0.05 s"},
      {"a looping __close of a coroutine the limit stopped",
       "coroutine.wrap(function()\n"
       "  local guard <close> = setmetatable({}, {__close = function() while true do end end})\n"
       "  while true do end\n"
       "end)()",
       "script call exceeded 0.05 s"},
      {"a time scale that is not a number", "Engine.Time.timeScale = 0/0",
       "Time.timeScale must be a finite number of 0 or more"},
      {"an infinite time scale", "Engine.Time.timeScale = math.huge",
       "Time.timeScale must be a finite number of 0 or more"},
      {"a negative time scale", "Engine.Time.timeScale = -1", "Time.timeScale must be a finite number of 0 or more"},
      {"error object whose __tostring never returns",
       "error(setmetatable({}, {__tostring = function() while true do end end}))", "(error object is a table value)"},
      {"a texture wider than any picture", "Engine.Texture2D(1 << 30, 1)",
       "a texture's sides must be 0 to 16384 pixels"},
      {"unbounded table", "local t = {} while true do t[#t + 1] = string.rep('x', 1000) .. #t end", "not enough memory",
       5, 16},
      // Wall time counts, also inside library functions: room for building the text.
      {"huge error text", "error(string.rep('x', 12 * 1024 * 1024))", "more bytes)", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedLogCapture log;
    ScriptBudget::Defaults() = {c.seconds, c.megabytes << 20};
    Boot(Image(c.attack));
    World::Current().Run(3);
    EXPECT_TRUE(log->Contains(LogLevel::Error, c.logged)) << log->All().substr(0, 2000);
    EXPECT_EQ(Frames(), 3) << "the game goes on with the next frame";
    for (const auto& entry : log->entries) EXPECT_LE(entry.text.size(), Log::kMaxLine + 32);
    EXPECT_EQ(Loader::WebCache, "WebCache");
    EXPECT_TRUE(std::isfinite(Time::time()));
    ResetRegistry::ResetAll();
    SetUp();
  }
}

// Pixels and render targets the script asks for count against the same cap as its Lua memory:
// making many large ones stops with the error at the cap, and what the script lets go of (swept
// by the engine) is room again.
// A link left inside the data folder (by another app, a restore, a bug) leads no web cache
// write or read outside it: not a linked cache folder, nor a linked cache file of a bundle or a
// picture. Nothing outside is written or served.
TEST_F(ScriptContainmentTest, WebCacheNamesThatLeadOutThroughALinkAreRefused) {
  fs::path outside = dir_ / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "secret.png") << "not a picture of the game's";
  fs::path data = Paths::dataFolder();
  fs::create_directories(data / "Pictures");
  fs::create_symlink(outside / "secret.png", data / "Pictures" / "%2fpic.png");
  fs::create_symlink(outside / "secret.png", data / "Pictures" / "%2fgame.bundle");
  struct Case {
    const char* name;
    std::string attack;
  } cases[] = {
      {"a linked cache file of a picture",
       "Vestan.Core.Loader.WebCache = 'Pictures'\n"
       "Vestan.Core.Loader.LoadTexture2DFromWeb('http://127.0.0.1:9/pic.png', function(t) got = t end, nil)"},
      {"a linked cache file of a bundle",
       "Vestan.Core.Loader.WebCache = 'Pictures'\n"
       "Vestan.Core.Loader.LoadFromWeb('http://127.0.0.1:9/game.bundle', 'game', function(b) got = b end, nil)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedLogCapture log;
    Boot(Image(c.attack));
    World::Current().Run(3);
    EXPECT_TRUE(log->Contains(LogLevel::Error, "refused the file name")) << log->All().substr(0, 2000);
    EXPECT_TRUE(Game::appdomain->Run("return got == nil", "probe").As<bool>());
    EXPECT_EQ(Frames(), 3);
    ResetRegistry::ResetAll();
    SetUp();
  }
  // A cache folder that is itself a link is refused where it is used too.
  fs::remove(data / "Pictures" / "%2fpic.png");
  fs::remove_all(data / "WebCache");
  fs::create_directory_symlink(outside, data / "WebCache");
  ScopedLogCapture log;
  Boot(Image("Vestan.Core.Loader.LoadFromWeb('http://127.0.0.1:9/pic.png', function(p) got = p end, nil)"));
  World::Current().Run(3);
  EXPECT_TRUE(log->Contains(LogLevel::Error, "refused the file name")) << log->All().substr(0, 2000);
  EXPECT_FALSE(fs::exists(outside / "%2fpic.png"));
}

// A script that prints without end, or fails on every frame, writes a bounded log: the burst
// and the repeats are counted instead of written.
TEST_F(ScriptContainmentTest, TheScriptsLogIsBoundedInRate) {
  ScopedLogCapture log;
  Boot(Image("for i = 1, 100000 do print('spam ' .. i) end", "error('every frame')"));
  World::Current().Run(150);
  EXPECT_EQ(Frames(), 150);
  EXPECT_LE(log->entries.size(), 3u * LogRateLimit::kBurst) << log->All().substr(0, 2000);
  EXPECT_TRUE(log->Contains(LogLevel::Warning, " lines dropped")) << log->All().substr(log->All().size() - 1500);
  EXPECT_TRUE(log->Contains(LogLevel::Error, "every frame (repeated ")) << log->All().substr(0, 2000);
}

TEST_F(ScriptContainmentTest, NativePixelsTheScriptAsksForCountAgainstItsMemoryCap) {
  std::vector<uint8_t> png = Texture2D(1024, 1024).EncodeToPNG();
  struct Case {
    const char* name;
    const char* make;  // about 4 MiB of pixels each
    const char* logged;
  } cases[] = {
      {"textures", "Engine.Texture2D(1024, 1024)", "not enough memory for a 1024 x 1024 texture (4.0 MiB)"},
      {"scaled copies", "Vestan.Utils.TextureUtil.ScaleTexture(small, 1024, 1024)",
       "not enough memory for a 1024 x 1024 texture (4.0 MiB)"},
      {"render textures", "Engine.RenderTexture(1024, 1024, 0)",
       "not enough memory for a 1024 x 1024 render texture (4.0 MiB)"},
      {"decoded pictures", "Vestan.Core.Loader.LoadTexture2D(png)",
       "not enough memory for a 1024 x 1024 texture (4.0 MiB)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedLogCapture log;
    ScriptBudget::Defaults() = {5, size_t(16) << 20};
    Boot(Image(std::string("small = Engine.Texture2D(4, 4)\n"
                           "made = 0\n"
                           "kept = {}\n"
                           "for i = 1, 64 do kept[i] = ") +
               c.make + " made = i end"));
    lua_State* L = Game::appdomain->State();
    ScriptValue<std::vector<uint8_t>>::Push(L, png);
    lua_setglobal(L, "png");
    World::Current().Run(1);
    EXPECT_TRUE(log->Contains(LogLevel::Error, c.logged)) << log->All().substr(0, 2000);
    int made = Game::appdomain->Run("return made", "probe").As<int>();
    EXPECT_GE(made, 1);
    EXPECT_LE(made, 3) << "four would fill the whole cap";
    ScriptBudget& budget = Game::appdomain->Budget();
    EXPECT_LE(budget.MemoryInUse(), budget.MemoryLimit());
    size_t held = budget.MemoryInUse();

    Game::appdomain->Run("kept = nil collectgarbage()", "drop");
    Resources::UnloadUnusedAssets();
    EXPECT_LE(budget.MemoryInUse() + size_t(made) * (4 << 20), held) << "the swept pixels are given back";
    Game::appdomain->Run(std::string("again = ") + c.make, "again");
    EXPECT_EQ(Frames(), 1);
    ResetRegistry::ResetAll();
    SetUp();
  }
}

// Everything the engine makes or keeps at the script's request counts against the script's cap:
// each attack parks copies of one 1 MiB text (or makes small things without end) and is refused
// at the cap with the error, while the frames go on.
TEST_F(ScriptContainmentTest, WhatTheEngineKeepsForTheScriptCountsAgainstItsMemoryCap) {
  struct Case {
    const char* name;
    const char* park;  // run `times` times; `kept` holds the last 64 it returned
    const char* logged;
    int times = 100;  // parks 100 MiB (or about 100 MiB of small things), past the 32 MiB cap
  } cases[] = {
      {"object names", "local o = Engine.SceneObject('o') o.name = big return o", "not enough memory for a name"},
      {"names given at creation", "return Engine.SceneObject(big)", "not enough memory for a name"},
      {"texts", "local t = Engine.SceneObject('o'):AddComponent('Text') t.text = big return t",
       "not enough memory for the field 'text'"},
      {"string fields", "local t = Engine.SceneObject('o'):AddComponent('Vestan.Trigger') t.data = big return t",
       "not enough memory for the field 'data'"},
      {"request bodies", "return Engine.WebRequest.Post('http://127.0.0.1:9/', big, 'text/plain')",
       "not enough memory for a request body"},
      {"request headers", "local r = Engine.WebRequest.Get('http://127.0.0.1:9/') r:SetRequestHeader('X', big) return r",
       "not enough memory for a request header"},
      {"records behind handles", "local c = Vestan.Support.Controller() c.name = big return c",
       "not enough memory for the field 'name'"},
      {"material parameters", "local m = Engine.Material('x') m:SetFloat(big, 1) return m",
       "not enough memory for a material parameter"},
      {"settings",
       "local s = string.rep(big, 12) Vestan.Game.project = s Vestan.Game.version = s",
       "not enough memory for the setting 'version'"},
      // Small things without end: their handles are garbage, so Lua's own count stays low until the
      // things fill the cap; then either side may be the one refused.
      {"scene objects", "Engine.SceneObject('o')", "not enough memory", 400000},
      {"components", "holder:AddComponent('Text')", "not enough memory", 400000},
      {"timers", "Vestan.Timer.After(1e6, nothing)", "not enough memory", 400000},
      {"event callbacks", "list.handleSelected:Add(nothing)", "not enough memory", 400000},
      {"a drawing's points", "board:AddPoint(Engine.Vector2(1, 2))", "not enough memory", 400000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedLogCapture log;
    ScriptBudget::Defaults() = {5, size_t(32) << 20};
    Boot(Image(
        "big = string.rep('x', 1 << 20)\n"
        "function nothing() end\n"
        "holder = Engine.SceneObject('holder')\n"
        "list = holder:AddComponent('Vestan.UI.ScrollList')\n"
        "board = holder:AddComponent('Vestan.UI.PaintingBoard')\n"
        "kept = {}\n"
        "for i = 1, " +
        std::to_string(c.times) + " do kept[i % 64 + 1] = (function() " + c.park + " end)() end"));
    World::Current().Run(3);
    EXPECT_TRUE(log->Contains(LogLevel::Error, c.logged)) << log->All().substr(0, 2000);
    EXPECT_EQ(Frames(), 3) << "the game goes on with the next frame";
    // Lua's blocks may overdraw the cap a little while a native call runs.
    ScriptBudget& budget = Game::appdomain->Budget();
    EXPECT_LE(budget.MemoryInUse(), budget.MemoryLimit() + (size_t(1) << 20));
    ResetRegistry::ResetAll();
    SetUp();
  }
}

// What an object held for the script is given back when it goes, so the room is there again.
TEST_F(ScriptContainmentTest, WhatAnObjectHeldForTheScriptIsGivenBackWhenItGoes) {
  ScriptBudget::Defaults() = {5, size_t(128) << 20};
  Boot(Image(""));
  ScriptBudget& budget = Game::appdomain->Budget();
  size_t before = budget.MemoryInUse();
  Game::appdomain->Run(
      "big = string.rep('x', 1 << 20)\n"
      "kept = {}\n"
      "for i = 1, 40 do\n"
      "  local o = Engine.SceneObject('o') o.name = big\n"
      "  o:AddComponent('Text').text = big\n"
      "  kept[i] = o\n"
      "end",
      "park");
  EXPECT_GE(budget.MemoryInUse(), before + (size_t(80) << 20)) << "a name and a text of 1 MiB on each of 40 objects";
  Game::appdomain->Run("for _, o in ipairs(kept) do Engine.World.Destroy(o) end kept = nil big = nil collectgarbage()",
                       "drop");
  World::Current().Run(1);
  EXPECT_LE(budget.MemoryInUse(), before + (size_t(2) << 20));
}

// Pictures made and dropped one after another never hold more than two at a time: a charge
// that does not fit collects the dropped ones first instead of waiting for the sweep.
TEST_F(ScriptContainmentTest, PicturesMadeAndDroppedInTurnAreCollectedBeforeACapRefusal) {
  ScopedLogCapture log;
  ScriptBudget::Defaults() = {5, size_t(16) << 20};
  Boot(
      Image("made = 0\n"
            "for i = 1, 40 do local t = Engine.Texture2D(1024, 1024) made = i end"));
  World::Current().Run(1);
  EXPECT_EQ(Game::appdomain->Run("return made", "probe").As<int>(), 40) << log->All().substr(0, 2000);
  EXPECT_FALSE(log->Contains(LogLevel::Error, "not enough memory"));
}

TEST_F(ScriptContainmentTest, TheLimitsAreSettingsAndAnOrdinaryScriptStaysWithinThem) {
  ScriptBudget::Defaults() = {2, size_t(64) << 20};
  Boot(
      Image("local t = {}\n"
            "for i = 1, 200000 do t[i % 1000 + 1] = tostring(i) end\n"
            "saved = Vestan.Core.Loader.WebCache\n"
            "Vestan.Core.Loader.WebCache = 'Pictures'"));
  World::Current().Run(2);
  EXPECT_EQ(Game::appdomain->Budget().TimeLimit(), 2);
  EXPECT_EQ(Game::appdomain->Budget().MemoryLimit(), size_t(64) << 20);
  EXPECT_EQ(Frames(), 2);
  EXPECT_EQ(Loader::WebCache, "Pictures");
  EXPECT_EQ(log_->Count(LogLevel::Error), 0u) << log_->All();
  // 0 lifts a limit.
  Game::appdomain->SetTimeLimit(0);
  EXPECT_EQ(Game::appdomain->Budget().TimeLimit(), 0);
}

TEST_F(ScriptContainmentTest, TheScriptSetsSoundsAndReachesTheMembersItWasMissing) {
  Boot(Image(""));
  auto clip = std::make_shared<AudioClip>("click", 1, 8000, std::vector<float>(80));
  std::weak_ptr<AudioClip> watch = clip;
  lua_State* L = Game::appdomain->State();
  ScriptValue<std::shared_ptr<AudioClip>>::Push(L, clip);
  lua_setglobal(L, "clip");
  clip.reset();
  auto* button = SceneObject::Create("Buy");
  Game::appdomain->Run(R"(
    local button = Engine.SceneObject.Find('Buy')
    local trigger = button:AddComponent('Vestan.Trigger')
    trigger.sound = clip
    Vestan.Trigger.defaultSound = clip
    list = button:AddComponent('Vestan.UI.ScrollList')
    sameList = button:GetComponent('Vestan.UI.ScrollList') == list and button:GetComponent('ScrollList') == list
    player = button:AddComponent('Vestan.Support.AudioPlayer')
    player.clip = clip
    clip = nil
    collectgarbage()
    loads = {}
    Vestan.Core.AssetBundleLoader.Instance:UnLoadAll(nil, false)
    Vestan.Core.AssetBundleLoader.Instance:Load('app/configs/script', false, loads)
    opened = loads['app/configs/script'] ~= nil
    domainOpen = Vestan.Game.appdomain.IsOpen
  )",
                       "members");
  ASSERT_FALSE(watch.expired()) << "the script's owning handles keep the clip";
  EXPECT_EQ(button->GetComponent<Vestan::Trigger>()->sound, watch.lock());
  EXPECT_EQ(Vestan::Trigger::defaultSound, watch.lock());
  EXPECT_NE(button->GetComponent<Vestan::UI::ScrollList>(), nullptr);
  auto probe = [](const char* name) { return Game::appdomain->Run(std::string("return ") + name, "probe").As<bool>(); };
  EXPECT_TRUE(probe("sameList"));
  EXPECT_TRUE(probe("opened"));
  EXPECT_TRUE(probe("domainOpen"));
}

}  // namespace
