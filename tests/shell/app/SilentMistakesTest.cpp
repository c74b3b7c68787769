/*
 * Boots a small packed game and checks what the log says when its script goes wrong. The fixture
 * writes a pack of script, art, template and language bundles, starts the bundle loader with it
 * and steps the world until the shared game exists. The tests then run Lua chunks in that game's
 * domain and search the log for the chunk name, line and traceback. Game, domain and loader are
 * reached through static state, so the looping tests reset the engine and set the fixture up again
 * after each case.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/assets/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/scene/World.h"
#include "engine/script/LuaValue.h"
#include "engine/script/ScriptBudget.h"
#include "engine/script/ScriptValue.h"
#include "shell/app/Enter.h"
#include "shell/app/ShellTypes.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/script/Game.h"
#include "tests/support/store/StoreFixture.h"

namespace {

using namespace Engine;
using App::Enter;
using Vestan::Game;
using Vestan::Core::AssetBundleLoader;

// The game's entry class; `awake` runs in Awake, and line 3 holds an endless loop.
std::string Image(const std::string& awake = "") {
  return "local G = {}\n"
         "function spin()\n"
         "  while true do end\n"
         "end\n"
         "function G.Awake()\n" +
         awake +
         "\nend\n"
         "function G.Update() end\n"
         "function G.OnDestroy() end\n"
         "function G.OnApplicationPause(p) end\n"
         "function G.StartView(id, name, obj) end\n"
         "function G.CloseView(id, name) end\n"
         "function G.OnMessage(t) end\n"
         "function G.OnGlobalException(m, d) end\n"
         "return { ['TavroProject.Game'] = G }\n";
}

// Boots a packed code image the way the app does, beside the art, template and language
// bundles the script's mistakes miss in.
class SilentMistakesTest : public Testing::StoreTest {
 protected:
  // The looping tests also call this by hand after ResetRegistry::ResetAll, so whatever a boot
  // relies on, the type registration included, has to be set up here.
  void SetUp() override {
    StoreTest::SetUp();
    App::ShellTypes::RegisterAll();
  }

  void Boot(const std::string& image) {
    // Icon.png is stored as a text, so asking for it as a texture finds the name but the wrong
    // kind. The other bundles hold one entry each, giving a misspelt name a real bundle to miss
    // in.
    auto pack = WritePack(
        "base.pack",
        {ManifestBundle(
             {{"app/configs/script", {}}, {"app/arts", {}}, {"app/prefabs", {}}, {"app/configs/language", {}}}),
         TextBundle("app/configs/script", {{"Assets/App/Configs/script/TavroProject.dll.bytes", image}}),
         TextBundle("app/arts", {{"Assets/App/Arts/Icon.png", "not a picture"}}),
         TextBundle("app/prefabs", {{"Assets/App/Prefabs/Shop.prefab", "{}"}}),
         TextBundle("app/configs/language",
                    {{"Assets/App/Configs/language/lang.json", R"({"~": {"title": "Title"}})"}})});
    AssetBundleLoader::Instance().Startup({pack});
    SceneObject::Create("Scene")->AddComponent<Enter>();
    World::Current().Step();
    ASSERT_TRUE(Game::sharedGame) << log_->All();
  }

  // Counts log entries, not printed lines: an entry with a traceback counts once, and so does one
  // that holds the text twice.
  static size_t Lines(ScopedLogCapture& log, LogLevel level, const std::string& text) {
    return std::count_if(log->entries.begin(), log->entries.end(),
                         [&](const LogEntry& e) { return e.level == level && e.text.find(text) != std::string::npos; });
  }
};

// Each mistake keeps its result (none, the placeholder, the key, no sound) and says so in one
// line naming the name and the script line, however often it is made.
TEST_F(SilentMistakesTest, EachSilentMistakeIsNamedOnceWithTheLineThatMadeIt) {
  struct Case {
    const char* name;
    const char* mistake;  // assigns got
    const char* kept;     // true when the result is what it always was
    LogLevel level;
    const char* logged;
  } cases[] = {
      {"a wrong asset name", "got = Vestan.Core.Loader.LoadSprite('Icn', '.png')", "got.name == 'empty'",
       LogLevel::Warning, "[Loader] no asset 'Arts/Icn.png' in bundle app/arts (called from mistakes:2)"},
      {"a wrong extension", "got = Vestan.Core.Loader.LoadTexture2D('Icon', '.jpg')", "got == nil", LogLevel::Warning,
       "[Loader] no asset 'Arts/Icon.jpg' in bundle app/arts (called from mistakes:2)"},
      {"an asset of another kind", "got = Vestan.Core.Loader.LoadTexture2D('Icon', '.png')", "got == nil",
       LogLevel::Warning,
       "[Loader] 'Arts/Icon.png' in bundle app/arts is a text, not a texture2d (called from mistakes:2)"},
      {"a wrong template name", "got = Vestan.Core.Loader.LoadGameObject('Shopp')", "got == nil", LogLevel::Warning,
       "[Loader] no asset 'Prefabs/Shopp.prefab' in bundle app/prefabs (called from mistakes:2)"},
      {"a wrong bundle name", "got = Vestan.Core.AssetBundleLoader.Instance:Load('app/artz')", "got == nil",
       LogLevel::Warning, "[AssetBundleLoader] no bundle 'app/artz' in the content (called from mistakes:2)"},
      {"an unknown component type", "got = Engine.SceneObject('Box'):GetComponent('Buton')", "got == nil",
       LogLevel::Error, "[GetComponent] no component type 'Buton': did you mean 'Button'"},
      {"an unknown full type name", "got = Engine.SceneObject('Box'):GetComponent('Vestan.UI.ScrolList')", "got == nil",
       LogLevel::Error, "did you mean 'ScrollList' or 'ScrollRect'? (called from mistakes:2)"},
      {"a missing language key", "got = Vestan.Support.I18NLoader.Get('language', nil, 'lang'):Load('titel')",
       "got == 'titel'", LogLevel::Warning,
       "[I18N] no text for 'titel' in language/lang: the key itself is shown (called from mistakes:2)"},
      {"a click sound without a sound source",
       "local o = Engine.SceneObject('Buy') local t = o:AddComponent('Vestan.Trigger') "
       "t.view = o:AddComponent('View') t.sound = clip t:TriggerEvent(Vestan.TriggerType.OnEvent) got = t",
       "Vestan.Trigger.defaultSoundSource == nil", LogLevel::Warning,
       "[Trigger] 'Buy' has a click sound but Trigger.defaultSoundSource is not set"},
  };
  auto clip = std::make_shared<AudioClip>("click", 1, 8000, std::vector<float>(80));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedLogCapture log;
    // Each case boots anew, so the `clip` global has to be set again in the new domain; only the
    // click sound row uses it.
    Boot(Image());
    lua_State* L = Game::appdomain->State();
    ScriptValue<std::shared_ptr<AudioClip>>::Push(L, clip);
    lua_setglobal(L, "clip");
    Game::appdomain->Run(std::string("for i = 1, 2 do\n") + c.mistake + "\nend", "mistakes");
    // `got` is assigned without `local`, so it outlives its chunk and this second chunk can test
    // it.
    EXPECT_TRUE(Game::appdomain->Run(std::string("return ") + c.kept, "probe").As<bool>());
    EXPECT_EQ(Lines(log, c.level, c.logged), 1u) << log->All();
    ResetRegistry::ResetAll();
    SetUp();
  }
}

// The limit strikes in the loop, not in the line that called it; whichever entry ran it, the
// log shows that line and the stack that led there.
TEST_F(SilentMistakesTest, TheTimeLimitNamesTheLineOfTheLoopWithATraceback) {
  // The first row loops inside Awake; the second leaves Awake empty and reaches the same loop from
  // a timer callback.
  struct Case {
    const char* name;
    const char* awake;
    const char* later;  // run after the boot
  } cases[] = {
      {"an operation", "spin()", ""},
      {"a timer", "", "Vestan.Timer.After(0, function() spin() end)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedLogCapture log;
    // The limit is set before Boot so that it already holds when Awake runs.
    ScriptBudget::Defaults() = {0.05, size_t(64) << 20};
    Boot(Image(c.awake));
    // For the first row this is an empty chunk and does nothing.
    Game::appdomain->Run(c.later, "later");
    World::Current().Run(2);
    // The searched text runs across the line break into the traceback heading, so the message and
    // its stack must sit in one entry, and exactly one entry may match.
    EXPECT_EQ(Lines(log, LogLevel::Error, "script/TavroProject.dll:3: script call exceeded 0.05 s\nstack traceback:"),
              1u)
        << log->All();
    EXPECT_TRUE(log->Contains(LogLevel::Error, "script/TavroProject.dll:3: in global 'spin'")) << log->All();
    ResetRegistry::ResetAll();
    SetUp();
  }
}

TEST_F(SilentMistakesTest, ACallbackErrorIsLoggedWithItsTraceback) {
  Boot(Image());
  Game::appdomain->Run(
      "local function fail(t) return t.x end\n"
      "Vestan.Timer.After(0, function() fail(nil) end)",
      "callback");
  // The chunk above only schedules the callback; the error arises while these frames run the
  // timer.
  World::Current().Run(2);
  EXPECT_TRUE(log_->Contains(LogLevel::Error, "Invoke(0) ERROR!")) << log_->All();
  // Matched as one piece, so the message, the heading and both frames must follow each other in
  // this order, innermost first.
  EXPECT_TRUE(log_->Contains(LogLevel::Error,
                             "callback:1: attempt to index a nil value (local 't')\n"
                             "stack traceback:\n"
                             "\tcallback:1: in upvalue 'fail'\n"
                             "\tcallback:2: in function <callback:2>"))
      << log_->All();
}

}  // namespace
