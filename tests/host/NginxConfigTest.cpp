#include <gtest/gtest.h>

#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "tests/support/TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path SourceDir() {
  const char* dir = std::getenv("VESTAN_SOURCE_DIR");
  return dir ? fs::path(dir) : fs::path(".");
}

int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// The README's nginx server block, run by a real nginx on loopback over a packer-shaped
// remote folder: the manifest and a pack are served with their cache rules, a missing file is 404.
TEST(NginxConfig, TheReadmeSnippetServesARemoteFolder) {
  const std::string snippet = Read(SourceDir() / "docs/nginx-remote.conf");
  ASSERT_FALSE(snippet.empty());
  EXPECT_NE(Read(SourceDir() / "README.md").find(snippet), std::string::npos) << "README.md must show docs/nginx-remote.conf as it is";

  Testing::TempDir dir;
  dir.Write("remote/update.txt", R"({"version": "1.0.1"})");
  dir.Write("remote/updates/1.0.1/extra.pack", "PACK");
  const int port = FreePort();
  std::string server = std::regex_replace(snippet, std::regex("listen 80;"), "listen 127.0.0.1:" + std::to_string(port) + ";");
  server = std::regex_replace(server, std::regex("root /srv/vestan/remote;"), "root " + (dir / "remote").string() + ";");
  const fs::path prefix = dir / "nginx";
  fs::create_directories(prefix / "logs");
  std::ofstream(prefix / "nginx.conf") << "pid " << (prefix / "nginx.pid").string() << ";\n"
                                       << "error_log " << (prefix / "logs/error.log").string() << ";\n"
                                       << "events {}\nhttp {\n  access_log off;\n"
                                       << "  client_body_temp_path " << (prefix / "body").string() << ";\n"
                                       << "  proxy_temp_path " << (prefix / "proxy").string() << ";\n"
                                       << "  fastcgi_temp_path " << (prefix / "fastcgi").string() << ";\n"
                                       << "  uwsgi_temp_path " << (prefix / "uwsgi").string() << ";\n"
                                       << "  scgi_temp_path " << (prefix / "scgi").string() << ";\n"
                                       << server << "}\n";

  std::string prefixArg = prefix.string() + "/", confArg = (prefix / "nginx.conf").string();
  const char* argv[] = {"/usr/sbin/nginx", "-p", prefixArg.c_str(), "-c", confArg.c_str(), "-g", "daemon off;", nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ), 0) << "cannot start nginx";
  struct Stop {
    pid_t pid;
    ~Stop() {
      kill(pid, SIGQUIT);
      int status = 0;
      waitpid(pid, &status, 0);
    }
  } stop{pid};

  httplib::Client client("127.0.0.1", port);
  auto manifest = client.Get("/update.txt");
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       !manifest && std::chrono::steady_clock::now() < deadline; manifest = client.Get("/update.txt")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(manifest) << Read(prefix / "logs/error.log");
  EXPECT_EQ(manifest->status, 200);
  EXPECT_EQ(manifest->body, R"({"version": "1.0.1"})");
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
