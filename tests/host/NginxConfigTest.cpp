/*
 * Checks that the documented nginx configuration is the one shown in the README and that it works,
 * by starting nginx with it on a temporary folder and fetching files over HTTP.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>

#include "tests/support/NginxServer.h"
#include "tests/support/TempDir.h"

namespace {

using Testing::ReadFile;
using Testing::SourceDir;

namespace fs = std::filesystem;

// The README's nginx server block, run by a real nginx on loopback over a packer-shaped
// remote folder: the manifest and a pack are served with their cache rules, a missing file is 404.
TEST(NginxConfig, TheReadmeSnippetServesARemoteFolder) {
  const std::string snippet = ReadFile(SourceDir() / "docs/nginx-remote.conf");
  // An empty snippet would be found in any text, so the README check below would pass without
  // proving anything.
  ASSERT_FALSE(snippet.empty());
  EXPECT_NE(ReadFile(SourceDir() / "README.md").find(snippet), std::string::npos)
      << "README.md must show docs/nginx-remote.conf as it is";

  Testing::TempDir dir;
  dir.Write("remote/update.txt", R"({"version": "1.0.1"})");
  dir.Write("remote/updates/1.0.1/extra.pack", "PACK");
  // Only the port and the root are swapped. Both patterns must match the snippet's spelling,
  // because regex_replace returns the text unchanged when nothing matches.
  Testing::NginxServer nginx(dir / "nginx", [&](int port) {
    std::string server =
        std::regex_replace(snippet, std::regex("listen 80;"), "listen 127.0.0.1:" + std::to_string(port) + ";");
    return std::regex_replace(server, std::regex("root /srv/vestan/remote;"),
                              "root " + (dir / "remote").string() + ";");
  });

  httplib::Client client("127.0.0.1", nginx.port());
  auto manifest = client.Get("/update.txt");
  ASSERT_TRUE(manifest) << nginx.ErrorLog();
  EXPECT_EQ(manifest->status, 200);
  EXPECT_EQ(manifest->body, R"({"version": "1.0.1"})");
  // The manifest keeps its address across versions, so clients must ask again; a pack's path holds
  // its version, so it may be cached for good.
  EXPECT_EQ(manifest->get_header_value("Cache-Control"), "no-cache");
  auto pack = client.Get("/updates/1.0.1/extra.pack");
  ASSERT_TRUE(pack);
  EXPECT_EQ(pack->body, "PACK");
  EXPECT_NE(pack->get_header_value("Cache-Control").find("immutable"), std::string::npos);
  auto missing = client.Get("/updates/1.0.1/missing.pack");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

}  // namespace
