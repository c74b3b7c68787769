/*
 * Checks how texts and pictures are chosen by language. SetLanguage picks the table for a language
 * from the mounted store; an I18N component then looks its key up at its first frame, fills the
 * graphic beside it and disables itself. I18NLoader also works alone: it splits a key into group
 * and item, and Format puts the arguments in. The titles differ from table to table, so a text
 * shows where it came from.
 */
#include "shell/support/I18N.h"

#include <gtest/gtest.h>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "shell/support/I18NLoader.h"
#include "tests/support/store/PackedStore.h"

namespace {

using Engine::LogLevel;
using Engine::SceneObject;
using Engine::World;
using Vestan::Support::I18N;
using Vestan::Support::I18NLoader;

class I18NTest : public Testing::PackedStoreTest {
 protected:
  // The files are written before Mount. There is no table for fr on purpose, and the one for bad
  // is valid JSON whose group is an array, so the two fail in different ways. The flags are 4 and
  // 8 wide, so the width tells which variant was loaded.
  void SetUp() override {
    PackedStoreTest::SetUp();
    Write("App/Configs/language/lang.json", R"({
        "~": {"title": "Biaoti", "hello": "Ni hao {0}", "gap": null},
        "shop": {"title/sub": "Sub", "buy": "Buy {0} for {1}", "plain": "No places"},
        "empty": null})");
    Write("App/Configs/language@en/lang.json", R"({"~": {"title": "Title"}})");
    Write("App/Configs/language@ZH-CN/lang.json", R"({"~": {"title": "Upper"}})");
    Write("App/Configs/language@bad/lang.json", R"({"~": ["not", "texts"]})");
    Write("App/Arts/flag.png", Png(4, 4));
    Write("App/Arts/flag@en.png", Png(8, 2));
    Mount({"App/Configs", "App/Arts"});
  }

  // A UI element with the graphic G and an I18N component showing key; it fills at the next frame.
  template <class G>
  static G* Element(const std::string& key) {
    SceneObject* o = World::Current().Adopt(SceneObject::CreateDetached("Element", std::make_unique<Engine::UIRect>()));
    G* graphic = o->AddComponent<G>();
    o->AddComponent<I18N>()->key = key;
    return graphic;
  }
};

// The default language and the empty one use the plain folder, and another one adds @ and its name
// exactly as given. ZH-CN differs from zh-cn in case alone and so gets a table of its own.
TEST_F(I18NTest, TheLanguageNamesItsTable) {
  EXPECT_EQ(I18N::Language(), "zh-cn");
  EXPECT_EQ(I18N::defaultLanguage, "zh-cn");
  EXPECT_EQ(I18N::Table(), nullptr);  // none until the language is first set
  struct Case {
    std::string language;
    std::string table;
    std::string title;
  };
  const std::vector<Case> cases = {
      {"en", "language@en/lang", "Title"},
      {"zh-cn", "language/lang", "Biaoti"},
      {"ZH-CN", "language@ZH-CN/lang", "Upper"},  // the comparison is exact
      {"", "language/lang", "Biaoti"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    I18N::SetLanguage(c.language);
    EXPECT_EQ(I18N::Language(), c.language);
    ASSERT_TRUE(I18N::Table());
    EXPECT_EQ(I18N::Table()->name(), c.table);
    EXPECT_TRUE(I18N::Table()->IsLoaded());
    EXPECT_EQ(I18N::Table()->Load("title"), c.title);
  }
  EXPECT_EQ(I18NLoader::Get("language", std::nullopt, "lang").name(), "language/lang");
  EXPECT_EQ(log_->Count(LogLevel::Warning) + log_->Count(LogLevel::Error), 0u) << log_->All();
}

// A key is split at its first slash, and one without a slash belongs to group ~. Where the group
// or the item is missing or null, the whole key comes back, so a gap shows on the screen as its
// key.
TEST_F(I18NTest, LookupsFindTheGroupBeforeTheFirstSlash) {
  I18NLoader table("language/lang");
  using Args = std::optional<std::vector<std::string>>;
  struct Case {
    std::string key;
    Args args;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"title", std::nullopt, "Biaoti"},        // group "~"
      {"shop/title/sub", std::nullopt, "Sub"},  // item "title/sub" of group shop
      {"shop/buy", Args({"tea", "3"}), "Buy tea for 3"},
      {"shop/buy", std::nullopt, "Buy {0} for {1}"},  // placeholders stay without arguments
      {"shop/plain", Args({"x"}), "No places"},
      {"hello", Args({"Li", "extra"}), "Ni hao Li"},
      {"shop/none", std::nullopt, "shop/none"},          // no such item: the key
      {"nogroup/title", std::nullopt, "nogroup/title"},  // no such group
      {"empty/title", std::nullopt, "empty/title"},      // a null group
      {"gap", std::nullopt, "gap"},                      // a null text counts as missing
      {"shop/buy", Args({"tea"}), "Buy {0} for {1}"},    // too few arguments: as stored, with a warning
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(table.Load(c.key, c.args), c.text);
  }
  // Format throws when an index has no argument, as with {3} in the next test; Load does not let
  // that out but returns the stored text and warns, naming the key and the table.
  EXPECT_TRUE(log_->Contains(LogLevel::Warning, "[I18N] shop/buy in language/lang")) << log_->All();
}

// A positive width pads on the left and a negative one on the right: bc in width 4 gets two
// spaces. The third argument is two bytes but one character, so width 3 adds two spaces and not
// one. Doubled braces stand for single ones.
TEST_F(I18NTest, CompositeFormatting) {
  const std::vector<std::string> args = {"a", "bc", "\xC3\xA9"};
  const std::vector<std::pair<std::string, std::string>> good = {
      {"{0}-{1}-{0}", "a-bc-a"},
      {"{{0}} is {0}", "{0} is a"},
      {"}}{{", "}{"},
      {"[{1,4}]", "[  bc]"},
      {"[{1,-4}]", "[bc  ]"},
      {"[{2,3}]", "[  \xC3\xA9]"},  // width in characters
      {"{0:N2}", "a"},              // texts take no format
      {"", ""},
  };
  for (const auto& [format, text] : good) EXPECT_EQ(I18NLoader::Format(format, args), text) << format;
  for (const char* bad : {"{3}", "{", "}", "{x}", "{0", "{-1}", "{0,}"})
    EXPECT_THROW(I18NLoader::Format(bad, args), Engine::Error) << bad;
}

TEST_F(I18NTest, ElementsFillOnceWithTextsAndPictureVariants) {
  // Before a language is set nothing is filled, pictures neither.
  auto* early = Element<Engine::Text>("title");
  auto* earlyImage = Element<Engine::Image>("flag");
  World::Current().Step();
  EXPECT_EQ(early->GetText(), "");
  EXPECT_FALSE(earlyImage->GetSprite());
  // The component disables itself even when there was nothing to fill from, so a language set
  // later does not reach this element.
  EXPECT_FALSE(early->GetComponent<I18N>()->IsEnabled());

  I18N::SetLanguage("en");
  auto* text = Element<Engine::Text>("title");
  auto* image = Element<Engine::Image>("flag");
  auto* raw = Element<Engine::RawImage>("flag");
  auto* keyless = Element<Engine::Text>("");
  World::Current().Step();
  EXPECT_EQ(text->GetText(), "Title");
  ASSERT_TRUE(image->GetSprite());
  EXPECT_EQ(image->GetSprite()->rect().width, 8);  // flag@en
  ASSERT_TRUE(raw->GetTexture());
  EXPECT_EQ(std::static_pointer_cast<Engine::Texture2D>(raw->GetTexture())->width(), 8);
  EXPECT_EQ(keyless->GetText(), "");
  EXPECT_FALSE(text->GetComponent<I18N>()->IsEnabled());

  // Later languages reach only elements that start afterwards.
  I18N::SetLanguage("zh-cn");
  World::Current().Step();
  EXPECT_EQ(text->GetText(), "Title");
  auto* plain = Element<Engine::Image>("flag");
  World::Current().Step();
  EXPECT_EQ(plain->GetSprite()->rect().width, 4);  // flag, no suffix

  // An empty language differs from the default: "flag@" is missing, the placeholder shows.
  I18N::SetLanguage("");
  auto* odd = Element<Engine::Image>("flag");
  auto* oddRaw = Element<Engine::RawImage>("flag");
  World::Current().Step();
  // An Image gets a placeholder sprite where its picture is missing, while a RawImage is left
  // without a texture.
  EXPECT_EQ(odd->GetSprite()->GetName(), "empty");
  EXPECT_FALSE(oddRaw->GetTexture());
}

TEST_F(I18NTest, AMissingOrBadTableFallsBackToTheDefaultTexts) {
  for (const char* language : {"fr", "bad"}) {
    SCOPED_TRACE(language);
    // Cleared so that the warning checked below must come from this pass. The error checked after
    // the loop is still there because bad runs last.
    log_->entries.clear();
    I18N::SetLanguage(language);
    EXPECT_EQ(I18N::Language(), language);  // pictures follow the language set
    ASSERT_TRUE(I18N::Table());
    EXPECT_EQ(I18N::Table()->name(), "language/lang");
    EXPECT_EQ(I18N::Table()->Load("title"), "Biaoti");
    EXPECT_TRUE(log_->Contains(LogLevel::Warning, std::string("[I18N] ") + language + ": the texts of zh-cn stand in"))
        << log_->All();
  }
  EXPECT_TRUE(log_->Contains(LogLevel::Error, "[I18N] language table language@bad/lang does not read")) << log_->All();

  // A missing table read directly is empty: every key is itself.
  I18NLoader missing("language@fr/lang");
  // The fallback belongs to SetLanguage; a loader made directly has none and reports that nothing
  // was loaded.
  EXPECT_FALSE(missing.IsLoaded());
  EXPECT_EQ(missing.Load("title"), "title");
}

}  // namespace
