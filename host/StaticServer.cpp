/*
 * Answers HTTP requests with files from one folder. Start and Listen both go through Bind, which
 * sets the routes and claims the port, and then run the accept loop on an own thread or on the
 * caller's. Handle asks Resolve for the file behind a request path, sends it or an error status,
 * and passes one line to the callback. Handle runs on the server library's worker threads, so the
 * byte count is atomic and the callback is called under a lock.
 */
#include "host/StaticServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "engine/core/Log.h"

namespace Host {

namespace fs = std::filesystem;
using Engine::Log;

namespace {

// The comparison minds case: "a.PNG" goes out as plain bytes, not as image/png.
std::string ContentType(const fs::path& file) {
  std::string ext = file.extension().string();
  if (ext == ".txt" || ext == ".des") return "text/plain; charset=utf-8";
  if (ext == ".json") return "application/json";
  if (ext == ".html") return "text/html; charset=utf-8";
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  return "application/octet-stream";
}

}  // namespace

// The root is made absolute and its links are resolved, because Resolve compares it part by part
// with a file path resolved the same way.
StaticServer::StaticServer(fs::path root, LineCallback onLine)
    : root_(fs::weakly_canonical(fs::absolute(root))), onLine_(std::move(onLine)) {
  if (!onLine_) {
    onLine_ = [](const std::string& line) {
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
      // Flushed per line so that requests show at once even when the output is a pipe or a file.
      std::fflush(stdout);
    };
  }
}

StaticServer::~StaticServer() { Stop(); }

void StaticServer::Bind(const std::string& address, int port) {
  server_ = std::make_unique<httplib::Server>();
  // One request per connection: a stop never waits for an idle kept-alive client to time out.
  server_->set_keep_alive_max_count(1);
  auto handler = [this](const httplib::Request& request, httplib::Response& response) { Handle(request, response); };
  // httplib sends HEAD requests to the Get handlers too, so this one route covers both.
  server_->Get(".*", handler);
  server_->Options(".*", [](const httplib::Request&, httplib::Response& response) { response.status = 405; });
  // The two calls report differently, one with the port or a negative number, the other with a
  // bool; both failures end up as a port_ of -1.
  if (port == 0) {
    port_ = server_->bind_to_any_port(address);
  } else {
    port_ = server_->bind_to_port(address, port) ? port : -1;
  }
  if (port_ <= 0) throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port));
}

void StaticServer::Start(const std::string& address, int port) {
  Bind(address, port);
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // A stop() before the accept loop runs is lost and the loop then waits forever.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The deadline keeps a loop that never comes up from holding the caller for good.
  while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void StaticServer::Listen(const std::string& address, int port) {
  Bind(address, port);
  // Logged after Bind, when port_ holds the real port even if 0 was asked for.
  Log::InfoFormat("Serving {0} on http://{1}:{2}/", root_.string(), address, port_);
  server_->listen_after_bind();
}

// Works without a server or thread, so it may be called twice or before Start. The join matters to
// the destructor: destroying a std::thread that is still joinable ends the process.
void StaticServer::Stop() {
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

fs::path StaticServer::Resolve(const std::string& path, bool& climbs) const {
  climbs = false;
  // Drops the leading slash; joined with an absolute path, root_ would be replaced by it.
  fs::path relative = fs::path(path).relative_path();
  for (const auto& part : relative) {
    // A ".." part is refused even where the path would end up inside: "/a/../b" gives 403.
    if (part == "..") climbs = true;
  }
  if (climbs) return {};
  // Links inside the folder may point out of it: the resolved file must still lie below the root.
  std::error_code ec;
  fs::path file = fs::weakly_canonical(root_ / relative, ec);
  if (ec) return {};
  // Compares whole path parts, not characters, so a root "/srv/www" does not match a file under
  // "/srv/www2".
  auto [rootEnd, fileIt] = std::mismatch(root_.begin(), root_.end(), file.begin(), file.end());
  if (rootEnd != root_.end()) {
    climbs = true;
    return {};
  }
  // A folder stands for its index.html; without one the result is empty and the answer 404, not a
  // listing.
  if (fs::is_directory(file, ec)) file /= "index.html";
  return fs::is_regular_file(file, ec) ? file : fs::path();
}

void StaticServer::Handle(const httplib::Request& request, httplib::Response& response) {
  bool climbs = false;
  fs::path file = Resolve(request.path, climbs);
  long long bytes = 0;
  if (climbs) {
    response.status = 403;
    response.set_content("Forbidden\n", "text/plain");
  } else if (file.empty()) {
    response.status = 404;
    response.set_content("Not Found\n", "text/plain");
  } else {
    std::ifstream in(file, std::ios::binary);
    std::string body{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The iterators read the buffer directly and leave the stream's flags alone, so what shows
    // here is a file that could not be opened.
    if (!in && !in.eof()) {
      response.status = 500;
    } else {
      bytes = static_cast<long long>(body.size());
      response.status = 200;
      response.set_content(std::move(body), ContentType(file));
      // A HEAD answer carries the length but no body, so its size appears in the line but is not
      // added to the bytes sent.
      if (request.method == "GET") bytesSent_ += bytes;
    }
  }
  std::lock_guard lock(lineMutex_);
  onLine_(Log::Format("{0} {1} {2} {3}", request.method, request.path, response.status, bytes));
}

}  // namespace Host
