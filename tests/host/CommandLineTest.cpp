#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tools/cli/CommandLine.h"
#include "tools/pack/Packer.h"

// The vestan program's command line as a game's CI meets it: exit codes, usage errors, the
// version and the console's log level.

namespace {

namespace fs = std::filesystem;

// A game class with all eight operations; its Update runs `update`.
std::string Script(const std::string& update = "") {
  return R"(
local G = {}
function G.Awake() print('script: awake') end
function G.Update() )" +
         update + R"( end
function G.OnDestroy() end
function G.OnApplicationPause(p) end
function G.StartView(id, name, obj) end
function G.CloseView(id, name) end
function G.OnMessage(t) end
function G.OnGlobalException(m, d) end
return { ['TavroProject.Game'] = G }
)";
}

class CommandLineTest : public testing::Test {
 protected:
  // Packs a shipped folder whose code image is the Lua source file script/TavroProject.lua, and
  // a game scene that boots it.
  fs::path Shipped(const std::string& script) {
    const fs::path content = dir_ / ("content" + std::to_string(++packs_));
    const fs::path out = dir_ / ("out" + std::to_string(packs_));
    Testing::WriteFile(content / "Assets/App/Configs/script/TavroProject.lua", script);
    Testing::WriteFile(content / "pack.json", R"({"version": "1.0.0", "bundles": ["App/Configs"],
      "packs": [{"file": "base.pack", "ver": "1.0.0", "bundles": ["*"]}]})");
    Vestan::Pack::PackOptions options;
    options.contentDir = content;
    options.outputDir = out;
    options.seed = 3;
    Vestan::Pack::Packer(options).Run();
    Testing::WriteFile(out / "shipped/scenes/Game.json",
                       R"({"objects": [{"name": "Boot", "components": [{"type": "Enter"}]}]})");
    return out / "shipped";
  }

  // One run of the program; its exit status, and its output in output_.
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), VESTAN_BINARY);
    const fs::path log = dir_ / "run.log";
    int status = Testing::RunProgram(args, log);
    output_ = Testing::ReadFile(log);
    return status;
  }

  // `vestan run` on a shipped folder without the update server, with a fresh home each time.
  int RunGame(const fs::path& shipped, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"run",
                                     "--shipped",
                                     shipped.string(),
                                     "--home",
                                     (dir_ / ("home" + std::to_string(++homes_))).string(),
                                     "--no-update",
                                     "--frames",
                                     "3"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }

  bool Shows(const std::string& text) const { return output_.find(text) != std::string::npos; }

  Testing::TempDir dir_;
  std::string output_;
  int packs_ = 0;
  int homes_ = 0;
};

TEST_F(CommandLineTest, StrictEndsWithOneWhenTheScriptFailsToLoadOrRaises) {
  const std::string raises = Script("error('boom')");
  struct Case {
    const char* name;
    std::string script;
    bool strict;
    int status;
    const char* shown;
  } cases[] = {
      {"clean", Script(), true, 0, "script: awake"},
      {"raises in Update", raises, true, 1, "--strict: the game script failed"},
      {"raises, not strict", raises, false, 0, "boom"},
      {"does not load", "return {", true, 1, "script/TavroProject.lua cannot be loaded"},
      {"has no entry class", "return {}", true, 1, "The script has no class 'TavroProject.Game'"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> extra;
    if (c.strict) extra.push_back("--strict");
    EXPECT_EQ(RunGame(Shipped(c.script), extra), c.status) << c.name << "\n" << output_;
    EXPECT_TRUE(Shows(c.shown)) << c.name << "\n" << output_;
  }
}

TEST_F(CommandLineTest, UsageErrorsEndWithTwoAndSayWhatWasWrong) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "vestan: error: a command is needed, one of: run, serve, api, demo"},
      {{"fly"}, "vestan: error: unknown command 'fly'; the commands are: run, serve, api, demo"},
      {{"run", "--shipped", "s"}, "--home is required"},
      {{"run", "--shipped", "s", "--home", "h", "--frames", "-3"}, "--frames: expected a number above 0, not '-3'"},
      {{"run", "--shipped", "s", "--home", "h", "--log-level", "loud"},
       "--log-level: expected error, warning or info, not 'loud'"},
      {{"run", "--shipped", "s", "--home", "h", "--size", "big"}, "--size: expected WIDTHxHEIGHT"},
      {{"run", "--shipped", "s", "--home", "h", "--fly"}, "--fly"},
      {{"serve", "--port", "70000", "."}, "--port"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), 2) << output_;
    EXPECT_TRUE(Shows(c.message)) << output_;
  }
}

TEST_F(CommandLineTest, VersionPrintsTheProgramAndItsVersion) {
  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_EQ(output_, "vestan " + std::string(Vestan::Cli::CommandLine::Version()) + "\n");
  EXPECT_NE(Vestan::Cli::CommandLine::Version(), "");
}

// The console from the level asked for up: the --no-update warning about a home whose installed
// content is of another version stands for the warnings.
TEST_F(CommandLineTest, LogLevelQuietsTheLinesBelowIt) {
  const fs::path shipped = Shipped(Script());
  const fs::path home = dir_ / "kept-home";
  std::string installed = Testing::ReadFile(shipped / "update.txt");
  installed.replace(installed.find("\"1.0.0\""), 7, "\"1.0.7\"");
  Testing::WriteFile(home / "data/update.txt", installed);
  struct Case {
    const char* level;
    bool info;
    bool warning;
  } cases[] = {{"info", true, true}, {"warning", false, true}, {"error", false, false}};
  for (const Case& c : cases) {
    ASSERT_EQ(Run({"run", "--shipped", shipped.string(), "--home", home.string(), "--no-update", "--frames", "2",
                   "--log-level", c.level}),
              0)
        << output_;
    EXPECT_EQ(Shows("Loaded scene 'Game'"), c.info) << c.level << "\n" << output_;
    EXPECT_EQ(Shows("script: awake"), c.info) << c.level << "\n" << output_;
    EXPECT_EQ(Shows("warning: The home's installed content (version 1.0.7"), c.warning) << c.level << "\n" << output_;
  }
}

// The demo's console keeps to the game's own lines and warnings through the engine resets of its
// road (which once put the whole log back, the update flow's full manifest included).
TEST_F(CommandLineTest, TheDemoShowsTheGamesLinesButNotTheUpdateFlowsLog) {
  ASSERT_EQ(Run({"demo", "--out", (dir_ / "pictures").string(), "--content", VESTAN_DEMO_DIR "/out", "--key",
                 VESTAN_DEMO_DIR "/keys/demo.pem"}),
            0)
      << output_;
  EXPECT_TRUE(Shows("demo: main view ready")) << output_;
  EXPECT_FALSE(Shows("[AssetUpdate]")) << output_;
}

}  // namespace
