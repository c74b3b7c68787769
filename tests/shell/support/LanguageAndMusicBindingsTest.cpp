/*
 * Drives the language and music classes from Lua and checks the outcome in the script and in C++.
 * SetUp registers the types and installs the bindings before any script runs. Each test then runs
 * a chunk that leaves its results in Lua globals, and Global reads them back through further
 * chunks in the same domain.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/script/LuaValue.h"
#include "engine/script/ScriptDomain.h"
#include "engine/types/EngineTypes.h"
#include "shell/core/CoreBindings.h"
#include "shell/support/AudioPlayer.h"
#include "shell/support/I18N.h"
#include "shell/support/SupportBindings.h"
#include "shell/support/SupportTypes.h"
#include "tests/support/store/PackedStore.h"

namespace {

using Vestan::Support::AudioPlayer;
using Vestan::Support::I18N;

// The script sets the language, reads its tables and drives the music player.
class LanguageAndMusicBindingsTest : public Testing::PackedStoreTest {
 protected:
  void SetUp() override {
    PackedStoreTest::SetUp();
    // The two tables order the placeholders of shop/buy differently, so the formatted text also
    // shows which table answered.
    Write("App/Configs/language/lang.json", R"({"~": {"title": "Biaoti"}, "shop": {"buy": "Buy {0} for {1}"}})");
    Write("App/Configs/language@en/lang.json", R"({"~": {"title": "Title"}, "shop": {"buy": "{1}: {0}"}})");
    Write("App/Audios/theme.wav", Wav(80000));
    Mount({"App/Configs", "App/Audios"});
    // The scripts add components by type name, such as 'AudioSource', so the types are registered
    // first.
    Engine::RegisterEngineTypes();
    Vestan::Support::RegisterSupportTypes();
    Vestan::Core::CoreBindings::Install(domain);
    Vestan::Support::SupportBindings::Install(domain);
  }
  void Run(const std::string& code) { domain.Run(code, "test"); }
  template <class T>
  T Global(const std::string& name) {
    // Locals end with the chunk that declared them, so only what a script left global can be read
    // here.
    return domain.Run("return " + name, "probe").As<T>();
  }

  Engine::ScriptDomain domain;
};

TEST_F(LanguageAndMusicBindingsTest, TheScriptSetsTheLanguageAndReadsTables) {
  // A nil language works like std::nullopt in C++ and opens the table without a suffix. The first
  // element of the Lua list fills {0}, so '{1}: {0}' with tea and 3 becomes "3: tea".
  Run("local I18N = Vestan.Support.I18N\n"
      "before = I18N.Language\n"
      "default = I18N.defaultLanguage\n"
      "I18N.Language = 'en'\n"
      "after = I18N.Language\n"
      "local t = Vestan.Support.I18NLoader.Get('language', 'en', 'lang')\n"
      "title = t:Load('title')\n"
      "buy = t:Load('shop/buy', {'tea', '3'})\n"
      "raw = t:Load('shop/buy')\n"
      "local d = Vestan.Support.I18NLoader('language/lang')\n"
      "defaultTitle = d:Load('title')\n"
      "nilLang = Vestan.Support.I18NLoader.Get('language', nil, 'lang'):Load('title')\n"
      "local label = Engine.SceneObject('Label')\n"
      "local c = label:AddComponent('I18N')\n"
      "c.key = 'title'\n"
      "key = c.key\n");
  EXPECT_EQ(Global<std::string>("before"), "zh-cn");
  EXPECT_EQ(Global<std::string>("default"), "zh-cn");
  EXPECT_EQ(Global<std::string>("after"), "en");
  // The assignment in the script reached the C++ setting itself.
  EXPECT_EQ(I18N::Language(), "en");
  EXPECT_EQ(Global<std::string>("title"), "Title");
  EXPECT_EQ(Global<std::string>("buy"), "3: tea");
  EXPECT_EQ(Global<std::string>("raw"), "{1}: {0}");
  EXPECT_EQ(Global<std::string>("defaultTitle"), "Biaoti");
  EXPECT_EQ(Global<std::string>("nilLang"), "Biaoti");
  EXPECT_EQ(Global<std::string>("key"), "title");
}

TEST_F(LanguageAndMusicBindingsTest, TheScriptPlaysMusic) {
  Run("local music = Engine.SceneObject('Music')\n"
      "music:AddComponent('AudioSource')\n"
      "player = music:AddComponent('AudioPlayer')\n"
      "duration = player.tweenDuration\n"
      "player.tweenDuration = 0.25\n"
      "theme = Vestan.Core.Loader.LoadAudio('theme', '.wav')\n"
      "player.clip = theme\n"
      "sameClip = (player.clip == theme)\n"
      "player:Play(theme, 0.3)\n");
  // The script read this before it wrote 0.25, so it is the component's default.
  EXPECT_FLOAT_EQ(Global<float>("duration"), 0.5f);
  EXPECT_TRUE(Global<bool>("sameClip"));
  // At 1/60 s a frame, 20 frames last about 0.33 s, longer than the 0.25 s tween, so the volume
  // has arrived at 0.3 when it is read.
  Engine::World::Current().Run(20);
  auto* music = Engine::SceneObject::Find("Music");
  ASSERT_TRUE(music);
  auto* source = music->GetComponent<Engine::AudioSource>();
  ASSERT_TRUE(source->clip);
  EXPECT_EQ(source->clip->GetName(), "theme");
  EXPECT_TRUE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->volume, 0.3f);
  EXPECT_EQ(music->GetComponent<AudioPlayer>()->tweenDuration, 0.25f);
  Run("player:Stop()");
  // No frame runs after Stop, so the source has to fall silent at once, without a fade.
  EXPECT_FALSE(source->isPlaying());
}

}  // namespace
