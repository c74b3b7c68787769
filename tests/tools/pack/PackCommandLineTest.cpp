#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tools/cli/CommandLine.h"

// The vestan-pack program's command line: its version, usage errors and the console's log level.

namespace {

class PackCommandLineTest : public testing::Test {
 protected:
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), VESTAN_PACK_BINARY);
    int status = Testing::RunProgram(args, dir_ / "run.log");
    output_ = dir_.Read("run.log");
    return status;
  }
  bool Shows(const std::string& text) const { return output_.find(text) != std::string::npos; }

  Testing::TempDir dir_;
  std::string output_;
};

TEST_F(PackCommandLineTest, VersionPrintsTheProgramAndTheProjectsVersion) {
  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_EQ(output_, "vestan-pack " + std::string(Vestan::Cli::CommandLine::Version()) + "\n");
}

TEST_F(PackCommandLineTest, UsageErrorsEndWithTwoAndSayWhatWasWrong) {
  dir_.Write("content/pack.json", "{}");
  const std::string content = (dir_ / "content").string();
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "vestan-pack: error: content is required"},
      {{content}, "vestan-pack: error: --output is required"},
      {{content, "-o", "out", "--log-level", "all"}, "--log-level: expected error, warning or info, not 'all'"},
      {{content, "-o", "out", "--seed", "x"}, "--seed must be a whole number"},
      {{content, "-o", "out", "--shrink"}, "--shrink"},
      {{"keygen"}, "vestan-pack keygen: error: out is required"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.args), 2) << output_;
    EXPECT_TRUE(Shows(c.message)) << output_;
  }
}

// A downloadRoot without its final "/" is packed with a warning, which --log-level error hides.
TEST_F(PackCommandLineTest, LogLevelErrorQuietsTheWarnings) {
  dir_.Write("content/Assets/App/Configs/a.txt", "a");
  dir_.Write("content/pack.json", R"({"version": "1.0.0", "downloadRoot": "http://127.0.0.1/packs",
    "bundles": ["App/Configs"], "packs": [{"file": "base.pack", "ver": "1.0.0", "bundles": ["*"]}]})");
  const std::string content = (dir_ / "content").string();
  ASSERT_EQ(Run({content, "-o", (dir_ / "out1").string()}), 0) << output_;
  EXPECT_TRUE(Shows("warning: downloadRoot \"http://127.0.0.1/packs\" does not end with \"/\"")) << output_;
  ASSERT_EQ(Run({content, "-o", (dir_ / "out2").string(), "--log-level", "error"}), 0) << output_;
  EXPECT_FALSE(Shows("downloadRoot")) << output_;
}

}  // namespace
