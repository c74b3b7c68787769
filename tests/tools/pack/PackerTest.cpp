#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "engine/core/Log.h"
#include "shell/core/AssetDescribeList.h"
#include "shell/core/DescriptionFileCodec.h"
#include "shell/manifest/UpdateData.h"
#include "tests/tools/pack/ContentFixture.h"
#include "tools/pack/PackError.h"
#include "tools/pack/Packer.h"

namespace fs = std::filesystem;
using Testing::ContentFixture;

namespace {

std::map<std::string, std::string> ReadTree(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    files[fs::relative(e.path(), root).generic_string()] = s.str();
  }
  return files;
}

TEST(Packer, SameInputAndSeedGiveTheSameBytes) {
  ContentFixture content;
  content.Pack(7, content.dir() / "first");
  content.Pack(7, content.dir() / "second");
  auto first = ReadTree(content.dir() / "first");
  auto second = ReadTree(content.dir() / "second");
  EXPECT_GT(first.size(), 8u);
  EXPECT_EQ(first, second);

  // Another seed changes the description files only, and the manifests that pin them.
  content.Pack(8, content.dir() / "third");
  auto third = ReadTree(content.dir() / "third");
  ASSERT_EQ(first.size(), third.size());
  for (const auto& [name, bytes] : first) {
    if (name.ends_with(".des") || name.ends_with("update.txt"))
      EXPECT_NE(bytes, third[name]) << name;
    else
      EXPECT_EQ(bytes, third[name]) << name;
  }
}

TEST(Packer, AddingAPackLeavesTheOtherPacksBytesAlone) {
  ContentFixture content;
  content.config["packs"][0]["bundles"] = {"app/configs", "app/arts",   "app/atlas",
                                           "app/publics", "app/audios", "app/fonts"};
  content.Pack(7, content.dir() / "before");
  // A bundle may sit in more than one pack: the pack mounted later serves it.
  content.config["packs"].push_back(
      {{"file", "updates/1.0.2/extra.pack"}, {"ver", "1.0.2"}, {"shipped", false}, {"bundles", {"app/fonts"}}});
  content.Pack(7, content.dir() / "after");
  auto before = ReadTree(content.dir() / "before");
  auto after = ReadTree(content.dir() / "after");
  for (const char* name : {"remote/base.pack", "remote/base.pack.des", "remote/updates/1.0.2/ui.pack.des"})
    EXPECT_EQ(before[name], after[name]) << name;
  EXPECT_TRUE(after.count("remote/updates/1.0.2/extra.pack"));
}

// A dev loop packs on every save: a pack none of whose inputs changed stays as it lies, and
// the folder ends up with the bytes a full run gives.
TEST(Packer, ReusesThePacksWhoseInputsDidNotChange) {
  ContentFixture content;
  content.WriteConfig();
  auto reusing = content.Options(7);
  reusing.reuseUnchangedPacks = true;
  reusing.outputDir = content.dir() / "dev";
  auto reusedOf = [](const Vestan::Pack::PackSummary& summary) {
    std::map<std::string, bool> reused;
    for (const auto& pack : summary.packs) reused[pack.file] = pack.reused;
    return reused;
  };
  auto fullRun = [&](const char* folder) {
    content.Pack(7, content.dir() / folder);
    auto tree = ReadTree(content.dir() / folder);
    tree.erase(Vestan::Pack::Packer::kInputsRecord);
    return tree;
  };
  auto devTree = [&] {
    auto tree = ReadTree(reusing.outputDir);
    tree.erase(Vestan::Pack::Packer::kInputsRecord);
    return tree;
  };

  EXPECT_EQ(reusedOf(Vestan::Pack::Packer(reusing).Run()),
            (std::map<std::string, bool>{{"base.pack", false}, {"updates/1.0.2/ui.pack", false}}));
  EXPECT_EQ(reusedOf(Vestan::Pack::Packer(reusing).Run()),
            (std::map<std::string, bool>{{"base.pack", true}, {"updates/1.0.2/ui.pack", true}}));
  EXPECT_EQ(devTree(), fullRun("full1"));

  content.Write("Assets/App/Configs/notes.txt", "other text\n");
  EXPECT_EQ(reusedOf(Vestan::Pack::Packer(reusing).Run()),
            (std::map<std::string, bool>{{"base.pack", false}, {"updates/1.0.2/ui.pack", true}}));
  EXPECT_EQ(devTree(), fullRun("full2"));

  // A pack that went missing is written again; without a seed nothing is reused.
  fs::remove(reusing.outputDir / "remote" / "updates" / "1.0.2" / "ui.pack");
  EXPECT_EQ(reusedOf(Vestan::Pack::Packer(reusing).Run()),
            (std::map<std::string, bool>{{"base.pack", true}, {"updates/1.0.2/ui.pack", false}}));
  EXPECT_EQ(devTree(), fullRun("full3"));
  reusing.seed.reset();
  EXPECT_EQ(reusedOf(Vestan::Pack::Packer(reusing).Run()),
            (std::map<std::string, bool>{{"base.pack", false}, {"updates/1.0.2/ui.pack", false}}));
}

TEST(Packer, WithoutASeedEveryRunDrawsFreshFileKeys) {
  ContentFixture content;
  content.Pack(std::nullopt, content.dir() / "a");
  content.Pack(std::nullopt, content.dir() / "b");
  auto a = ReadTree(content.dir() / "a");
  auto b = ReadTree(content.dir() / "b");
  EXPECT_NE(a["remote/base.pack.des"], b["remote/base.pack.des"]);
  EXPECT_EQ(a["remote/base.pack"], b["remote/base.pack"]);
}

TEST(Packer, ARunReplacesItsEarlierOutputAndAFailedRunLeavesItAlone) {
  ContentFixture content;
  content.config["packs"][1]["file"] = "old.pack";
  content.config["packs"][1]["shipped"] = true;
  content.config["packs"][1]["ver"] = "1.0.0";
  content.Pack();
  ASSERT_TRUE(fs::exists(content.output() / "remote" / "old.pack"));

  content.config["packs"][1]["file"] = "updates/new.pack";
  content.config["packs"][1]["shipped"] = false;
  content.config["packs"][1]["ver"] = "1.0.2";
  content.Pack();
  EXPECT_FALSE(fs::exists(content.output() / "remote" / "old.pack"));
  EXPECT_FALSE(fs::exists(content.output() / "shipped" / "old.pack"));
  EXPECT_TRUE(fs::exists(content.output() / "remote" / "updates" / "new.pack"));
  auto good = ReadTree(content.output());

  content.Write("Assets/App/Prefabs/broken.prefab", "{ not json");
  EXPECT_THROW(content.Pack(), Vestan::Pack::PackError);
  EXPECT_EQ(ReadTree(content.output()), good);
  EXPECT_FALSE(fs::exists(content.output() / ".staging"));
}

TEST(Packer, RefusesAnOutputFolderItDidNotWrite) {
  ContentFixture content;
  content.dir().Write("out/important.txt", "keep me");
  try {
    content.Pack();
    ADD_FAILURE() << "packed";
  } catch (const Vestan::Pack::PackError& e) {
    EXPECT_NE(std::string(e.what()).find("not empty"), std::string::npos) << e.what();
  }
  EXPECT_EQ(content.dir().Read("out/important.txt"), "keep me");
  EXPECT_EQ(ReadTree(content.output()).size(), 1u);
}

TEST(Packer, ReportsProgressAndSummary) {
  ContentFixture content;
  content.WriteConfig();
  auto options = content.Options();
  std::vector<Vestan::Pack::PackProgress> steps;
  options.progress = [&](const Vestan::Pack::PackProgress& p) { steps.push_back(p); };
  auto summary = Vestan::Pack::Packer(options).Run();
  // Nine bundles, the manifest, two packs, one web file.
  ASSERT_EQ(steps.size(), 13u);
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].step, i + 1);
    EXPECT_EQ(steps[i].total, 13u);
  }
  EXPECT_EQ(steps.front().text, "bundle app/configs");
  EXPECT_EQ(steps.back().text, "web bundle app/activity/summer");

  std::string text = summary.Format();
  EXPECT_NE(text.find("Packed 17 assets into 9 bundles, 2 packs"), std::string::npos) << text;
  EXPECT_NE(text.find("base.pack"), std::string::npos) << text;
  EXPECT_NE(text.find("updates/1.0.2/ui.pack"), std::string::npos) << text;
  EXPECT_NE(text.find("1 web file"), std::string::npos) << text;
  size_t lines = std::count(text.begin(), text.end(), '\n');
  EXPECT_LE(lines, 24u) << text;
}

TEST(Packer, WarnsWhenAShippedBundleNeedsAnUpdateOnlyBundle) {
  ContentFixture content;
  content.Pack();
  auto& log = content.log;
  EXPECT_TRUE(log->Contains(Engine::LogLevel::Warning, "shipped bundle app/atlas depends on app/arts/icons"))
      << log->All();
}

struct BadCase {
  const char* name;
  std::function<void(ContentFixture&)> change;
  const char* message;
};

TEST(Packer, BadInputStopsWithAClearError) {
  using json = nlohmann::ordered_json;
  const std::vector<BadCase> cases = {
      {"configuration not JSON", [](ContentFixture& c) { c.dir().Write("content/pack.json", "{ \"version\": "); },
       "pack.json: not valid JSON"},
      {"unknown key", [](ContentFixture& c) { c.config["bundels"] = json::array(); }, "unknown key \"bundels\""},
      {"unknown pack key", [](ContentFixture& c) { c.config["packs"][0]["shiped"] = true; },
       "packs[0]: unknown key \"shiped\""},
      // Pictures are always stored once, as textures; the old sprite mode is gone.
      {"sprite bundle mode",
       [](ContentFixture& c) {
         c.config["bundles"][2] = {{"path", "App/Arts/Icons"}, {"sprites", true}};
       },
       "bundles[2]: unknown key \"sprites\""},
      {"unknown wrap mode",
       [](ContentFixture& c) {
         c.config["bundles"][2] = {{"path", "App/Arts/Icons"}, {"wrap", "Mirror"}};
       },
       "bundles[2]: \"wrap\" must be \"Repeat\" or \"Clamp\""},
      {"no version", [](ContentFixture& c) { c.config.erase("version"); }, "\"version\" is required"},
      {"version not dotted decimal", [](ContentFixture& c) { c.config["version"] = "1.x.2"; },
       "a version is dotted decimal"},
      {"version part over 999", [](ContentFixture& c) { c.config["version"] = "1.0.1000"; },
       "a version is dotted decimal"},
      {"versions of different shapes", [](ContentFixture& c) { c.config["packs"][1]["ver"] = "1.2"; },
       "another number of parts"},
      {"pack newer than the content", [](ContentFixture& c) { c.config["packs"][1]["ver"] = "1.0.3"; },
       "newer than the content version"},
      {"update pack no newer than the shipped version",
       [](ContentFixture& c) { c.config["packs"][1]["ver"] = "1.0.0"; }, "or no app will download it"},
      {"shipped pack newer than the shipped version", [](ContentFixture& c) { c.config["packs"][0]["ver"] = "1.0.1"; },
       "cannot be newer than the shipped version"},
      {"update pack without downloadRoot", [](ContentFixture& c) { c.config.erase("downloadRoot"); },
       "\"downloadRoot\", which is not set"},
      {"file key too long", [](ContentFixture& c) { c.config["fileKeyLength"] = 256; }, "from 1 to 255"},
      {"file key empty", [](ContentFixture& c) { c.config["fileKeyLength"] = 0; }, "from 1 to 255"},
      {"missing bundle folder", [](ContentFixture& c) { c.config["bundles"].push_back("App/Missing"); },
       "missing source"},
      {"bundle path climbing out", [](ContentFixture& c) { c.config["bundles"].push_back("App/../../secret"); },
       "must be a relative path below Assets/"},
      {"two paths make one bundle name",
       [](ContentFixture& c) {
         c.Write("Assets/App/v1.2/a.txt", "a");
         c.Write("Assets/App/v1_2/b.txt", "b");
         c.config["bundles"].push_back("App/v1.2");
         c.config["bundles"].push_back("App/v1_2");
       },
       "both make the bundle \"app/v1_2\""},
      {"pack file climbing out", [](ContentFixture& c) { c.config["packs"][1]["file"] = "../../evil.pack"; },
       "inside the output folder"},
      {"absolute pack file", [](ContentFixture& c) { c.config["packs"][1]["file"] = "/tmp/evil.pack"; },
       "inside the output folder"},
      {"shipped pack in a folder", [](ContentFixture& c) { c.config["packs"][0]["file"] = "packs/base.pack"; },
       "cannot have folders"},
      {"pack named like the manifest", [](ContentFixture& c) { c.config["packs"][0]["file"] = "update.txt"; },
       "name of the update manifest"},
      {"two packs with one file",
       [](ContentFixture& c) {
         c.config["packs"][1]["file"] = "BASE.pack";
         c.config["packs"][1]["shipped"] = true;
         c.config["packs"][1]["ver"] = "1.0.0";
       },
       "also written for the pack \"base.pack\""},
      {"pack lists an undeclared bundle",
       [](ContentFixture& c) { c.config["packs"][1]["bundles"].push_back("app/nope"); },
       "bundle \"app/nope\" is not declared"},
      {"bundle listed twice in a pack",
       [](ContentFixture& c) { c.config["packs"][1]["bundles"].push_back("App/Prefabs"); }, "listed twice"},
      {"bundle in no pack", [](ContentFixture& c) { c.config["packs"][0]["bundles"] = json::array({"app/configs"}); },
       "is in no pack and not a web bundle"},
      {"asset in no bundle", [](ContentFixture& c) { c.Write("Assets/Loose/thing.txt", "x"); },
       "1 asset is in no bundle"},
      {"unknown extension", [](ContentFixture& c) { c.Write("Assets/App/Configs/data.xyz", "x"); },
       "no importer for this extension"},
      {"picture that is not a PNG", [](ContentFixture& c) { c.Write("Assets/App/Arts/fake.png", "GIF89a"); },
       "Assets/App/Arts/fake.png: not a PNG file"},
      {"sound that is not a WAV", [](ContentFixture& c) { c.Write("Assets/App/Audios/fake.wav", "OggS...."); },
       "not a WAV file"},
      {"document not JSON", [](ContentFixture& c) { c.Write("Assets/App/Prefabs/broken.prefab", "{ nope"); },
       "Assets/App/Prefabs/broken.prefab: not valid JSON"},
      {"JSON text not JSON", [](ContentFixture& c) { c.Write("Assets/App/Configs/lang/fr.json", "{\"a\": }"); },
       "Assets/App/Configs/lang/fr.json: not valid JSON"},
      {"reference to a missing asset",
       [](ContentFixture& c) {
         c.Write("Assets/App/Publics/Materials/Bad.mat",
                 R"({"shader": "UI/Default", "textures": {"_MainTex": "Assets/App/Arts/Gone.png"}})");
       },
       "Bad.mat: textures._MainTex: refers to \"Assets/App/Arts/Gone.png\", which is not in the content"},
      {"reference of the wrong kind",
       [](ContentFixture& c) {
         c.Write("Assets/App/Arts/Bad.sprite", R"({"texture": "Assets/App/Configs/notes.txt"})");
       },
       "is a text, not a texture2d"},
      {"reference of the wrong type",
       [](ContentFixture& c) { c.Write("Assets/App/Arts/Bad.sprite", R"({"texture": 12})"); },
       "Bad.sprite: texture: a reference must be an asset name"},
      {"two sources with one asset name",
       [](ContentFixture& c) { c.Write("Assets/App/Configs/NOTES.txt", "shouting"); },
       "have the same asset name \"assets/app/configs/notes.txt\""},
      {"dependency cycle",
       [](ContentFixture& c) {
         c.Write("Assets/App/Arts/Back.prefab",
                 R"({"objects": [{"icon": {"asset": "Assets/App/Prefabs/ui/main.prefab"}}]})");
         c.Write("Assets/App/Prefabs/Bg.prefab",
                 R"({"objects": [{"bg": {"asset": "Assets/App/Arts/Background.png"}}]})");
       },
       "dependency cycle between bundles: app/arts -> app/prefabs -> app/arts"},
      {"font settings for no font", [](ContentFixture& c) { c.Write("Assets/App/Fonts/Gone.fontsettings", "{}"); },
       "Assets/App/Fonts/Gone.fontsettings: font settings for no font"},
      {"unknown font setting",
       [](ContentFixture& c) { c.Write("Assets/App/Fonts/Plain.fontsettings", R"({"fallback": []})"); },
       "\"fallback\" is not a font setting"},
      {"fallback that is no font",
       [](ContentFixture& c) {
         c.Write("Assets/App/Fonts/Plain.fontsettings", R"({"fallbacks": ["Assets/App/Configs/notes.txt"]})");
       },
       "Plain.ttf: the fallback \"Assets/App/Configs/notes.txt\" is not a font of the content"},
      {"font its own fallback",
       [](ContentFixture& c) {
         c.Write("Assets/App/Fonts/Plain.fontsettings", R"({"fallbacks": ["assets/app/fonts/PLAIN.ttf"]})");
       },
       "a font cannot be its own fallback"},
      {"font that is no font",
       [](ContentFixture& c) { c.Write("Assets/App/Fonts/Fake.ttf", std::string("\0\1\0\0", 4) + "bytes only"); },
       "Assets/App/Fonts/Fake.ttf: not a font HarfBuzz can read"},
      {"shipped extra named like a pack", [](ContentFixture& c) { c.Write("Shipped/base.pack", "x"); },
       "has the name of a file the packer writes"},
      {"two packs take the rest",
       [](ContentFixture& c) { c.config["packs"][1]["bundles"] = nlohmann::ordered_json::array({"*"}); },
       "only one pack can take the remaining bundles"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ContentFixture content;
    c.change(content);
    auto options = content.Options();
    if (!std::string(c.name).starts_with("configuration not JSON")) content.WriteConfig();
    try {
      Vestan::Pack::Packer(options).Run();
      ADD_FAILURE() << "packed";
    } catch (const Vestan::Pack::PackError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(content.output() / "remote"));
  }
}

TEST(Packer, RefusesABadDescribeKeyAndFileKeyLength) {
  ContentFixture content;
  content.WriteConfig();
  for (const char* key : {"abc", "abcde", "ab\xC3\xA9"}) {
    auto options = content.Options();
    options.describeKey = key;
    try {
      Vestan::Pack::Packer(options).Run();
      ADD_FAILURE() << key;
    } catch (const Vestan::Pack::PackError& e) {
      EXPECT_NE(std::string(e.what()).find("describe key"), std::string::npos) << e.what();
    }
  }
  auto options = content.Options();
  options.fileKeyLength = 300;
  EXPECT_THROW(Vestan::Pack::Packer(options).Run(), Vestan::Pack::PackError);
  options.fileKeyLength = 1;
  Vestan::Pack::Packer(options).Run();
  // A one-byte key: a one-byte prefix and a one-byte key in the description file.
  std::ifstream des(content.output() / "remote" / "base.pack.des", std::ios::binary);
  EXPECT_EQ(des.get(), 1);
}

}  // namespace

namespace {

// The keys a pack's description file lists.
std::vector<std::string> KeysOf(const fs::path& des) {
  std::ifstream in(des, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto file = Vestan::Core::DescriptionFileCodec(ContentFixture::MasterKey).Decode(bytes, des.string());
  std::vector<std::string> keys;
  const auto list = Vestan::Core::AssetDescribeList::FromJson(file.text);
  for (const auto& item : *list.items) {
    keys.push_back(*item.key);
    EXPECT_TRUE(item.sha256) << des << " " << *item.key;
  }
  return keys;
}

}  // namespace

// An update build against the previous release: every published pack stays byte for byte, the
// one changed bundle goes into the new version's update pack, and the summary tells what each
// earlier version downloads. Built again from the same input it makes the same bytes; a change
// under a version that is not raised is refused, naming the pack and both digests.
TEST(Packer, AnUpdateBuildPacksOnlyTheChangedBundlesAndRefusesToRepublishAName) {
  ContentFixture content;
  content.Pack(7, content.dir() / "v1");
  content.Write("Assets/App/Arts/Background.png", ContentFixture::Png(4, 3, 200));
  content.config["version"] = "1.0.3";
  auto build = [&](const std::string& out, const std::string& previous) {
    content.WriteConfig();
    auto options = content.Options(7);
    options.outputDir = content.dir() / out;
    options.previousDir = content.dir() / previous / "remote";
    return Vestan::Pack::Packer(options).Run();
  };
  auto summary = build("v2", "v1");
  EXPECT_EQ(summary.changedBundles, std::vector<std::string>{"app/arts"});
  EXPECT_TRUE(summary.newBundles.empty());

  auto before = ReadTree(content.dir() / "v1/remote");
  auto after = ReadTree(content.dir() / "v2/remote");
  for (const auto& [name, bytes] : before) {
    if (name == "update.txt") continue;
    EXPECT_EQ(after[name], bytes) << name;
  }
  EXPECT_EQ(after.size(), before.size() + 2);
  EXPECT_EQ(KeysOf(content.dir() / "v2/remote/updates/1.0.3/update.pack.des"),
            (std::vector<std::string>{"Android", "app/arts"}));
  auto manifest = App::UpdateData::Parse(after["update.txt"]);
  ASSERT_EQ(manifest.list->size(), 3u);
  EXPECT_EQ(manifest.list->back().file, "updates/1.0.3/update.pack");
  EXPECT_EQ(manifest.list->back().ver, "1.0.3");
  const std::string text = summary.Format();
  EXPECT_NE(text.find("update from 1.0.2: 1 changed bundle (app/arts)"), std::string::npos) << text;
  EXPECT_NE(text.find("a player on 1.0.2 downloads 1 pack"), std::string::npos) << text;
  EXPECT_NE(text.find("a player on 1.0.0 downloads 2 packs"), std::string::npos) << text;
  ASSERT_EQ(summary.downloads.size(), 2u);
  EXPECT_LT(summary.downloads[1].bytes, summary.downloads[1].fullBytes / 2);

  // The same input against the same release: the same bytes.
  build("v2-again", "v1");
  EXPECT_EQ(ReadTree(content.dir() / "v2-again/remote"), after);
  // Against its own release nothing changed: no new pack.
  EXPECT_EQ(ReadTree((build("v2-self", "v2"), content.dir() / "v2-self/remote")), after);

  // Another change at 1.0.3 would give devices that have 1.0.3's update pack other bytes under its name.
  content.Write("Assets/App/Arts/Background.png", ContentFixture::Png(4, 3, 222));
  try {
    build("v3", "v2");
    FAIL() << "a changed pack under a published name was written";
  } catch (const Vestan::Pack::PackError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("pack updates/1.0.3/update.pack: the previous release published it (ver 1.0.3) with the "
                        "sha256 " +
                        *manifest.list->back().sha256 + ", this build makes "),
              std::string::npos)
        << what;
  }
  EXPECT_FALSE(fs::exists(content.dir() / "v3/remote"));
}
