#include <gtest/gtest.h>

#include <httplib.h>

#include <mutex>
#include <string>
#include <vector>

#include "host/StaticServer.h"
#include "tests/support/TempDir.h"

namespace {

// The development server answers the folder's files, 404 for the rest and 403 for any path
// that climbs out of the folder (also spelt with escapes or through a link), one line each.
TEST(StaticServer, AnswersFilesRefusesMissingAndClimbingPaths) {
  Testing::TempDir dir;
  dir.Write("secret.txt", "outside");
  dir.Write("remote/update.txt", R"({"version": "1.0.1"})");
  dir.Write("remote/updates/1.0.1/extra.pack", std::string(3000, 'p'));
  std::filesystem::create_directory_symlink(dir.path(), dir / "remote/up");
  std::mutex mutex;
  std::vector<std::string> lines;
  Host::StaticServer server(dir / "remote", [&](const std::string& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
  });
  server.Start();
  httplib::Client client("127.0.0.1", server.Port());

  struct Case {
    const char* path;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"/update.txt", 200, R"({"version": "1.0.1"})"},
      {"/updates/1.0.1/extra.pack", 200, std::string(3000, 'p')},
      {"/updates/1.0.1/missing.pack", 404, ""},
      {"/updates", 404, ""},
      {"/../secret.txt", 403, ""},
      {"/updates/../../secret.txt", 403, ""},
      {"/%2e%2e/secret.txt", 403, ""},
      {"/up/secret.txt", 403, ""},
  };
  for (const Case& c : cases) {
    auto result = client.Get(c.path);
    ASSERT_TRUE(result) << c.path;
    EXPECT_EQ(result->status, c.status) << c.path;
    if (c.status == 200) {
      EXPECT_EQ(result->body, c.body) << c.path;
    }
    if (c.status != 200) {
      EXPECT_EQ(result->body.find("outside"), std::string::npos) << c.path;
    }
  }
  server.Stop();
  ASSERT_EQ(lines.size(), std::size(cases));
  EXPECT_EQ(lines[0], "GET /update.txt 200 20");
  EXPECT_EQ(lines[2], "GET /updates/1.0.1/missing.pack 404 0");
  EXPECT_EQ(server.BytesSent(), 3020);
}

}  // namespace
