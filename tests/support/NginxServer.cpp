/*
 * Runs a real nginx for tests. The constructor picks a port, writes a configuration under the
 * prefix, spawns nginx on it and polls until a connection succeeds or ten seconds pass. The
 * process id is the shared state: zero means nothing was spawned, and both Running and the
 * destructor test it first. The logs are read back from the files named in that configuration.
 */
#include "tests/support/NginxServer.h"
#include "tests/support/TempDir.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

extern char** environ;

namespace Testing {

namespace fs = std::filesystem;

namespace {

using Testing::ReadFile;

// A port on 127.0.0.1 that nothing listens on right now.
int FreePort() {
  // Port 0, left by the zeroed address, makes the kernel choose an unused port; getsockname reads
  // the choice back, and closing the socket gives it up so that nginx can bind it.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

bool Accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A loopback connect is refused at once when nobody listens, so this works as a quick probe.
  bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

}  // namespace

NginxServer::NginxServer(fs::path prefix, const std::function<std::string(int port)>& server)
    : prefix_(std::move(prefix)), port_(FreePort()) {
  // The log and temp folders must exist before nginx opens files in them.
  fs::create_directories(prefix_ / "logs");
  fs::create_directories(prefix_ / "temp");
  const std::string p = prefix_.string();
  // With the daemon and master process off, the spawned pid is the serving process itself, the one
  // the destructor signals. The stream is a temporary, so the file is flushed and closed before
  // the spawn.
  std::ofstream(prefix_ / "nginx.conf") << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
                                        << "error_log " << p << "/logs/error.log;\npid " << p << "/logs/nginx.pid;\n"
                                        << "events { worker_connections 64; }\n"
                                        << "http {\n  access_log " << p << "/logs/access.log;\n"
                                        << "  client_body_temp_path " << p << "/temp/body;\n"
                                        << "  proxy_temp_path " << p << "/temp/proxy;\n"
                                        << "  fastcgi_temp_path " << p << "/temp/fastcgi;\n"
                                        << "  uwsgi_temp_path " << p << "/temp/uwsgi;\n"
                                        << "  scgi_temp_path " << p << "/temp/scgi;\n"
                                        << server(port_) << "\n}\n";
  std::vector<std::string> args = {"/usr/sbin/nginx", "-p", p, "-c", p + "/nginx.conf", "-e", p + "/logs/error.log"};
  // The pointers refer into the strings of args, which must stay unchanged until the spawn.
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = 0;
  // Running out of time does not throw; callers learn of it from Running.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (pid_ && !Accepts(port_) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

NginxServer::NginxServer(fs::path prefix, const fs::path& root)
    : NginxServer(std::move(prefix), [&root](int port) {
        return "  server { listen 127.0.0.1:" + std::to_string(port) + "; root " + root.string() + "; }";
      }) {}

NginxServer::~NginxServer() {
  // Signalling pid 0 would hit the test's own process group.
  if (!pid_) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // Waiting reaps the child and ensures that nginx has ended before the destructor returns.
  waitpid(pid_, &status, 0);
}

bool NginxServer::Running() const { return pid_ && Accepts(port_); }

std::string NginxServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string NginxServer::AccessLog() const { return ReadFile(prefix_ / "logs/access.log"); }
std::string NginxServer::ErrorLog() const { return ReadFile(prefix_ / "logs/error.log"); }

}  // namespace Testing
