#include "tests/support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <stdexcept>

namespace Testing {

namespace {

// Gives the port in host byte order, or -1 for a socket that is neither IPv4 nor IPv6.
int PortOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

// httplib does not hand out a connection's socket, so find it by its two ports and shut it
// down: the client then sees the connection end. A client port of -1 takes every connection.
void DropConnections(int serverPort, int clientPort) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    int fd = 0;
    try {
      fd = std::stoi(entry.path().filename().string());
    } catch (const std::exception&) {
      // Names that are not numbers are no descriptors.
      continue;
    }
    sockaddr_storage local{}, peer{};
    socklen_t localSize = sizeof(local), peerSize = sizeof(peer);
    // Fails for descriptors that are not sockets, such as open files. The peer lookup after it
    // fails for the listening socket, which is therefore left alone.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) continue;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) continue;
    // A client in the same process has its own end in this list, with the two ports the other way
    // round; comparing the local port with the server's picks the server's end.
    if (PortOf(local) == serverPort && (clientPort == -1 || PortOf(peer) == clientPort)) {
      // Shuts down without closing: the library still owns the descriptor, and a closed number
      // could be reused for something else under it.
      shutdown(fd, SHUT_RDWR);
      if (clientPort != -1) return;
    }
  }
}

}  // namespace

// Ignores case, as header names do in HTTP. An absent header and an empty one both read as an
// empty string.
std::string LoopbackHttpServer::Received::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return {};
}

LoopbackHttpServer::LoopbackHttpServer() = default;

// The listening thread must be joined before its std::thread is destroyed, or the program would
// terminate.
LoopbackHttpServer::~LoopbackHttpServer() { Stop(); }

void LoopbackHttpServer::Start() {
  if (server_) return;
  server_ = std::make_unique<httplib::Server>();
  scheme_ = "http";
  Run();
}

void LoopbackHttpServer::StartTls(const std::string& certificateFile, const std::string& keyFile) {
  if (server_) return;
  // Kept local until the certificate has loaded, so a failed start leaves the object stopped and
  // free to start again.
  auto server = std::make_unique<httplib::SSLServer>(certificateFile.c_str(), keyFile.c_str());
  if (!server->is_valid()) throw std::runtime_error("loopback server: cannot load " + certificateFile);
  server_ = std::move(server);
  scheme_ = "https";
  Run();
}

void LoopbackHttpServer::Run() {
  // Writes to a connection the client already closed must not end the test program.
  std::signal(SIGPIPE, SIG_IGN);
  {
    // After an earlier Stop the flags are still set, and Sleep and Hold would give up at once.
    // Routes and recorded requests are kept over a restart.
    std::lock_guard lock(mutex_);
    stopped_ = false;
    released_ = false;
  }
  auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    Received record;
    record.method = request.method;
    record.path = request.path;
    record.headers.insert(request.headers.begin(), request.headers.end());
    record.params.insert(request.params.begin(), request.params.end());
    record.body = request.body;
    for (const auto& [name, part] : request.files) {
      record.files.push_back({part.name, part.filename, part.content_type, part.content});
    }
    {
      // Recorded before any delay, hold or drop, so a test can see a request that has not been
      // answered yet.
      std::lock_guard lock(mutex_);
      received_.push_back(std::move(record));
    }

    auto reply = NextReply(request.path);
    if (reply->delaySeconds > 0 && !Sleep(reply->delaySeconds)) return;
    // Holds the whole reply back. With a pause position set, the wait comes in the middle of the
    // body instead, in the content provider.
    if (reply->holdUntilReleased && reply->pauseAt < 0 && !Hold()) return;
    if (reply->drop) {
      DropConnections(port_, request.remote_port);
      return;
    }
    response.status = reply->status;
    for (const auto& [name, value] : reply->headers) response.set_header(name, value);
    if (!request.ranges.empty()) {
      auto header = [&](const char* name) {
        auto it = reply->headers.find(name);
        return it == reply->headers.end() ? std::string() : it->second;
      };
      std::string ifRange = request.get_header_value("If-Range");
      // A range counts if there is no If-Range, or if it equals the reply's ETag or Last-Modified;
      // otherwise the full body is sent, as for a file that has changed since.
      bool matches = ifRange.empty() || ifRange == header("ETag") || ifRange == header("Last-Modified");
      if (reply->honourRanges && matches && reply->status == 200) {
        response.status = 206;  // httplib cuts the body to the range
      } else {
        // httplib would cut the body whatever the status; a server that ignores Range sends it all.
        const_cast<httplib::Request&>(request).ranges.clear();
      }
    }
    if (reply->truncateAt < 0 && reply->pauseAt < 0 && reply->announcedLength < 0) {
      response.set_content(reply->body, reply->contentType);
      return;
    }
    size_t announced = reply->announcedLength < 0 ? reply->body.size() : static_cast<size_t>(reply->announcedLength);
    // Called again and again with a growing offset, after the handler has returned, so it holds
    // the reply by shared pointer. For a body of 100 bytes with pauseAt 30 and truncateAt 60 the
    // first call sends bytes 0 to 29 and waits, the second sends 30 to 59, and the third ends the
    // connection although 100 were announced.
    response.set_content_provider(
        announced, reply->contentType, [this, reply](size_t offset, size_t, httplib::DataSink& sink) {
          size_t end = reply->body.size();
          if (reply->truncateAt >= 0) end = std::min(end, static_cast<size_t>(reply->truncateAt));
          if (offset >= end) return false;  // closes the connection short of the announced length
          size_t chunkEnd = end;
          bool pause = reply->pauseAt >= 0 && offset < static_cast<size_t>(reply->pauseAt);
          if (pause) chunkEnd = std::min(chunkEnd, static_cast<size_t>(reply->pauseAt));
          if (chunkEnd > offset && !sink.write(reply->body.data() + offset, chunkEnd - offset)) return false;
          if (pause && !(reply->holdUntilReleased ? Hold() : Sleep(reply->pauseSeconds))) return false;
          return true;
        });
  };
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  server_->Put(".*", handler);
  server_->Patch(".*", handler);
  server_->Delete(".*", handler);
  server_->Options(".*", handler);

  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    // Back to the stopped state, so that Stop has nothing to do and another start is possible.
    server_.reset();
    throw std::runtime_error("loopback server: cannot bind to 127.0.0.1");
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // A stop() before the accept loop runs is lost and the loop then waits forever.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Gives up after ten seconds, so a server that does not come up cannot hang the test here.
  while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void LoopbackHttpServer::Stop() {
  if (!server_) return;
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so that a handler between its check and its wait cannot miss the
    // wake-up.
    stopped_ = true;
  }
  woken_.notify_all();
  server_->stop();
  // Kept-alive connections would otherwise hold their worker threads for seconds.
  DropConnections(port_, -1);
  // The thread uses server_ until it ends, so the join must come before the reset.
  if (thread_.joinable()) thread_.join();
  server_.reset();
}

// Takes a path with its leading slash. Scheme and port are known once the server has started.
std::string LoopbackHttpServer::Url(const std::string& path) const {
  return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHttpServer::Answer(const std::string& path, Reply reply) {
  Answer(path, std::vector<Reply>{std::move(reply)});
}

void LoopbackHttpServer::Answer(const std::string& path, std::vector<Reply> replies) {
  Route route;
  for (auto& reply : replies) route.replies.push_back(std::make_shared<const Reply>(std::move(reply)));
  std::lock_guard lock(mutex_);
  // Replaces the earlier replies for the path and starts counting from the first again. A reply
  // already being sent lives on through its shared pointer.
  routes_[path] = std::move(route);
}

void LoopbackHttpServer::Answer(const std::string& path, int status, std::string body) {
  Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  Answer(path, std::move(reply));
}

std::shared_ptr<const LoopbackHttpServer::Reply> LoopbackHttpServer::NextReply(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto it = routes_.find(path);
  if (it == routes_.end() || it->second.replies.empty()) {
    auto notFound = std::make_shared<Reply>();
    notFound->status = 404;
    notFound->body = "not found";
    notFound->contentType = "text/plain";
    return notFound;
  }
  auto& route = it->second;
  // Replies go out in order and the last one repeats: with two of them, requests one to four get
  // the first, then the second three times.
  auto reply = route.replies[std::min(route.next, route.replies.size() - 1)];
  ++route.next;
  return reply;
}

// True when the full time has passed, false when Stop cut it short. Release does not shorten it.
bool LoopbackHttpServer::Sleep(double seconds) {
  std::unique_lock lock(mutex_);
  return !woken_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopped_; });
}

// Waits without a time limit until Release or Stop. After a Release later holds pass straight
// through, until the next start clears the flag.
bool LoopbackHttpServer::Hold() {
  std::unique_lock lock(mutex_);
  woken_.wait(lock, [this] { return released_ || stopped_; });
  return !stopped_;
}

void LoopbackHttpServer::Release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  woken_.notify_all();
}

// Returns a copy, so the caller can read it while workers add more requests.
std::vector<LoopbackHttpServer::Received> LoopbackHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::vector<LoopbackHttpServer::Received> LoopbackHttpServer::RequestsTo(const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::vector<Received> out;
  for (const auto& r : received_) {
    if (r.path == path) out.push_back(r);
  }
  return out;
}

}  // namespace Testing
