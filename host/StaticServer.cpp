#include "host/StaticServer.h"

#include <httplib.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace Host {

namespace fs = std::filesystem;
using Engine::Log;

namespace {

// Bytes read from a file per write to the socket.
constexpr size_t kChunkBytes = 64 * 1024;

// The file bytes of the answer being written on this thread: its body adds to it, the logger
// (called on the same thread once that answer is written) reads and clears it.
thread_local long long answerBytes = 0;

const char* TextBody(int status) {
  switch (status) {
    case 403:
      return "Forbidden\n";
    case 404:
      return "Not Found\n";
    case 416:
      return "Range Not Satisfiable\n";
    default:
      return "";
  }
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
  server_->Get(".*", handler);
  server_->Options(".*", [](const httplib::Request&, httplib::Response& response) { response.status = 405; });
  // httplib answers 416 itself, before any handler, to a Range it cannot read; such a Range is
  // to be ignored instead (as static servers do for another unit), so the file is answered.
  server_->set_error_handler(httplib::Server::HandlerWithResponse([handler](const httplib::Request& request,
                                                                            httplib::Response& response) {
    bool unreadRange = response.status == 416 && !response.has_header("Content-Range") && request.has_header("Range");
    if (!unreadRange || (request.method != "GET" && request.method != "HEAD")) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    handler(request, response);
    return httplib::Server::HandlerResponse::Handled;
  }));
  // The logger sees every answer once it is written, httplib's own ones (a request it could not
  // read) too.
  server_->set_logger([this](const httplib::Request& request, const httplib::Response& response) {
    long long bytes = std::exchange(answerBytes, 0);
    std::lock_guard lock(lineMutex_);
    onLine_(Log::Format("{0} {1} {2} {3}", request.method, request.path, response.status, bytes));
  });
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

void StaticServer::Handle(const httplib::Request& request, httplib::Response& response) {
  // httplib cuts any body to the ranges it read from the request; the answer decides them here.
  const_cast<httplib::Request&>(request).ranges.clear();
  StaticRequest asked{request.method,
                      request.path,
                      request.get_header_value("Range"),
                      request.get_header_value("If-Range"),
                      request.get_header_value("If-None-Match"),
                      request.get_header_value("If-Modified-Since")};
  StaticAnswer answer = StaticAnswer::Decide(root_, asked);
  response.status = answer.status;
  for (const auto& [name, value] : answer.headers) response.set_header(name, value);
  if (answer.status == 200 || answer.status == 206) {
    SendBody(std::move(answer), response);
  } else if (answer.status != 304) {  // a 304 has no body
    response.set_content(TextBody(answer.status), "text/plain");
  }
}

void StaticServer::SendBody(StaticAnswer answer, httplib::Response& response) {
  std::string contentType = StaticAnswer::ContentType(answer.file.path());
  if (answer.length == 0) {
    response.set_content("", contentType);
    return;
  }
  auto file = std::make_shared<FolderFile>(std::move(answer.file));
  auto buffer = std::make_shared<std::vector<char>>();
  const uint64_t first = answer.first;
  response.set_content_provider(
      answer.length, contentType, [this, file, buffer, first](size_t offset, size_t length, httplib::DataSink& sink) {
        buffer->resize(std::min(length, kChunkBytes));
        ssize_t read = ::pread(file->fd(), buffer->data(), buffer->size(), static_cast<off_t>(first + offset));
        // A file cut short meanwhile ends the answer short of its announced length.
        if (read <= 0 || !sink.write(buffer->data(), static_cast<size_t>(read))) return false;
        answerBytes += read;
        bytesSent_ += read;
        return true;
      });
}

}  // namespace Host
