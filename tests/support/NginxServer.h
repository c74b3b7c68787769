#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

namespace Testing {

// nginx in the foreground, one process, with its own prefix and configuration, on a free
// loopback port; stopped with the object.
class NginxServer {
 public:
  // server(port) is the http block's server section, listening on 127.0.0.1:port.
  NginxServer(std::filesystem::path prefix, const std::function<std::string(int port)>& server);
  // Serves a folder as it is.
  NginxServer(std::filesystem::path prefix, const std::filesystem::path& root);
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  bool Running() const;
  int port() const { return port_; }
  std::string Url(const std::string& path) const;
  std::string AccessLog() const;
  std::string ErrorLog() const;

 private:
  std::filesystem::path prefix_;
  int port_;
  pid_t pid_ = 0;
};

}  // namespace Testing
