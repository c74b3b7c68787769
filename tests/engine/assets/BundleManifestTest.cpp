/*
 * Checks the text form of a manifest and the dependency lists computed from it. A line holds a
 * bundle's name and then its direct dependencies, separated by tabs; Decoded turns such text into
 * a manifest, and the tests compare its answers with lists written by hand or with a manifest
 * built directly. The full list puts a dependency after the things it needs itself, names it once
 * and leaves out the bundle asked about.
 */
#include "engine/assets/BundleManifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Engine;

namespace {

using Names = std::vector<std::string>;

// Returns null after a failed decode, because a fatal assertion cannot be used in a function that
// returns a value. Callers therefore assert on the result before using it.
std::shared_ptr<BundleManifest> Decoded(const std::string& text) {
  std::string error;
  auto manifest = BundleManifest::Decode("m", std::vector<uint8_t>(text.begin(), text.end()), error);
  EXPECT_TRUE(manifest) << error;
  return manifest;
}

TEST(BundleManifest, ListsAndDependenciesReadBackFromThePayload) {
  struct Case {
    const char* what;
    std::string text;
    Names bundles;
    std::string bundle;
    Names direct;
    // The order matters. In the first case a needs x and b, and b needs x and y: x comes first,
    // then y as b's need, then b itself, with x not repeated.
    Names all;
  } cases[] = {
      {"a dependency that is no bundle is still named",
       "a\tx\tb\nb\tx\ty\n",
       {"a", "b"},
       "a",
       {"x", "b"},
       {"x", "y", "b"}},
      {"a bundle listed twice keeps its first line", "a\tb\nb\na\tc\n", {"a", "b", "a"}, "a", {"b"}, {"b"}},
      {"a bundle that needs itself", "a\ta\tb\nb\n", {"a", "b"}, "a", {"a", "b"}, {"b"}},
      {"lines ending in CR LF", "a\tb\r\nb\tc\r\nc\r\n", {"a", "b", "c"}, "a", {"b"}, {"c", "b"}},
      {"the last line without its newline", "a\nb\ta", {"a", "b"}, "b", {"a"}, {"a"}},
      {"an unknown bundle", "a\tb\nb\n", {"a", "b"}, "c", {}, {}},
      {"no bundles at all", "", {}, "a", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto manifest = Decoded(c.text);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->GetAllAssetBundles(), c.bundles);
    EXPECT_EQ(manifest->Names()->ToVector(), c.bundles);
    EXPECT_EQ(manifest->GetDirectDependencies(c.bundle), c.direct);
    EXPECT_EQ(manifest->GetAllDependencies(c.bundle), c.all);
  }
}

TEST(BundleManifest, ADecodedManifestAnswersAsTheListItWasWrittenFrom) {
  std::vector<BundleManifest::Bundle> list = {
      {"app/ui", {"app/fonts", "publics"}}, {"app/fonts", {"publics", "shared/missing"}}, {"publics", {}}};
  BundleManifest built("m", list);
  auto decoded = Decoded(BundleManifest::Encode(list));
  ASSERT_TRUE(decoded);
  for (const auto& b : list) {
    SCOPED_TRACE(b.name);
    EXPECT_TRUE(decoded->Contains(b.name));
    EXPECT_EQ(built.GetDirectDependencies(b.name), b.dependencies);
    EXPECT_EQ(decoded->GetDirectDependencies(b.name), b.dependencies);
    EXPECT_EQ(decoded->GetAllDependencies(b.name), built.GetAllDependencies(b.name));
  }
  // app/fonts is visited first and pulls in its own two needs ahead of itself; publics, also
  // listed by app/ui, is already there by then.
  EXPECT_EQ(built.GetAllDependencies("app/ui"), (Names{"publics", "shared/missing", "app/fonts"}));
  EXPECT_FALSE(decoded->Contains("shared/missing"));  // a dependency, not a bundle
}

TEST(BundleManifest, ALongChainOfDependenciesIsFollowedToItsEnd) {
  // Each bundle needs the next: deep enough that following it by recursion would exhaust the stack.
  constexpr int kBundles = 300000;
  std::string text;
  for (int i = 0; i < kBundles; ++i) {
    text += "b" + std::to_string(i);
    // The last bundle gets no dependency, so the chain ends there.
    if (i + 1 < kBundles) text += "\tb" + std::to_string(i + 1);
    text += '\n';
  }
  auto manifest = Decoded(text);
  ASSERT_TRUE(manifest);
  Names all = manifest->GetAllDependencies("b0");
  ASSERT_EQ(all.size(), static_cast<size_t>(kBundles - 1));
  // The deepest bundle, b299999, comes first and b1, the direct dependency, last; b0 is not
  // counted, hence kBundles - 1.
  EXPECT_EQ(all.front(), "b" + std::to_string(kBundles - 1));
  EXPECT_EQ(all.back(), "b1");
}

}  // namespace
