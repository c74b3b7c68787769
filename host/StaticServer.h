#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "host/StaticAnswer.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace Host {

// Serves the files of one folder over HTTP GET and HEAD, for development (the app needs only
// static files), answering as a static server does (see StaticAnswer: validators, conditional
// requests, one byte range), so the shell's resume of a cut download works against it. Every
// answer gives one line (method, path, status, file bytes actually sent) to the line callback,
// called on the server's threads one at a time (the engine's log is for the main thread only);
// the default prints to standard output. A path that would leave the folder is refused (403);
// a missing file is 404.
class StaticServer {
 public:
  using LineCallback = std::function<void(const std::string&)>;
  explicit StaticServer(std::filesystem::path root, LineCallback onLine = {});
  ~StaticServer();
  StaticServer(const StaticServer&) = delete;
  StaticServer& operator=(const StaticServer&) = delete;

  // Binds to address:port (port 0: a free one) and serves on a thread of its own; throws when
  // the address cannot be bound.
  void Start(const std::string& address = "127.0.0.1", int port = 0);
  // Serves on the calling thread until Stop (from another thread or a signal).
  void Listen(const std::string& address, int port);
  void Stop();
  int Port() const { return port_; }
  // Bytes of file bodies sent so far.
  long long BytesSent() const { return bytesSent_; }

 private:
  void Bind(const std::string& address, int port);
  void Handle(const httplib::Request& request, httplib::Response& response);
  // The body of a 200 or 206: the answer's bytes of its file, read as they are sent.
  void SendBody(StaticAnswer answer, httplib::Response& response);

  std::filesystem::path root_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<long long> bytesSent_{0};
  LineCallback onLine_;
  std::mutex lineMutex_;
};

}  // namespace Host
