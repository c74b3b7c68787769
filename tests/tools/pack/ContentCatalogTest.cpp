#include "tools/pack/ContentCatalog.h"

#include <gtest/gtest.h>

#include "tools/pack/FileKeyGenerator.h"

using Vestan::Pack::ContentCatalog;

namespace {

// Files land in the bundle the content store resolves their load request to.
TEST(ContentCatalog, ResolvesAPathToItsBundleAsTheStoreDoes) {
  const std::set<std::string> bundles = {"app/configs", "app/configs/script", "app/prefabs/ui/main",
                                         "app/arts",    "app/v1_2",           "app"};
  struct Case {
    const char* path;
    std::optional<std::string> bundle;
  };
  const std::vector<Case> cases = {
      {"App/Configs/lang/en.json", "app/configs"},
      {"App/Configs/script/Game.dll.bytes", "app/configs/script"},  // request app/configs/script/game_dll
      {"App/Prefabs/ui/main.prefab", "app/prefabs/ui/main"},        // a bundle of one file
      {"App/Prefabs/ui/main.mat", "app/prefabs/ui/main"},           // the same request, the same bundle
      {"App/Prefabs/ui/other.prefab", "app"},                       // nearest enclosing bundle
      {"App/Arts.png", "app/arts"},                                 // request app/arts names the folder's bundle
      {"App/v1.2/x.png", "app/v1_2"},                               // dots of folders become "_"
      {"Other/x.txt", std::nullopt},
      {"x.txt", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ContentCatalog::ResolveBundle(c.path, bundles), c.bundle) << c.path;
}

TEST(FileKeyGenerator, ASeedGivesKeysThatDependOnlyOnItAndThePackName) {
  Vestan::Pack::FileKeyGenerator a(5), b(5), other(6), fresh(std::nullopt);
  EXPECT_EQ(a.KeyFor("base.pack", 16), b.KeyFor("base.pack", 16));
  EXPECT_NE(a.KeyFor("base.pack", 16), a.KeyFor("ui.pack", 16));
  EXPECT_NE(a.KeyFor("base.pack", 16), other.KeyFor("base.pack", 16));
  EXPECT_EQ(a.KeyFor("base.pack", 255).size(), 255u);
  EXPECT_EQ(a.KeyFor("base.pack", 3).size(), 3u);
  EXPECT_NE(fresh.KeyFor("base.pack", 16), fresh.KeyFor("base.pack", 16));
}

}  // namespace
