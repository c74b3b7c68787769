#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace Testing {

// An HTTP server on 127.0.0.1 and a free port, for tests: each path answers as it was told
// (status, body, delay, a cut-short body, a dropped connection) and every request is recorded.
// Paths nobody set answer 404.
class LoopbackHttpServer {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/octet-stream";
    std::map<std::string, std::string> headers;
    // Seconds to wait after the request arrived before answering.
    double delaySeconds = 0;
    // Close the connection without any answer.
    bool drop = false;
    // Announce the whole body but send only this many bytes of it, then close (-1: all).
    long truncateAt = -1;
    // Announce this length instead of the body's (-1: the body's); the body is sent, then the
    // connection closes.
    long long announcedLength = -1;
    // Send this many bytes, wait pauseSeconds, then send the rest (-1: no pause).
    long pauseAt = -1;
    double pauseSeconds = 0;
    // Wait for Release (or the server's stop) instead of a time: at pauseAt when set, otherwise
    // before answering. A test then decides when the answer goes on, however slow the machine.
    bool holdUntilReleased = false;
    // Answer a Range request with 206 and the rest of the body when its If-Range (if any) is this
    // reply's "ETag" or "Last-Modified" header; otherwise, or when false, ignore the Range and
    // send the whole body.
    bool honourRanges = false;
  };

  struct FilePart {
    std::string name;
    std::string fileName;
    std::string contentType;
    std::string content;
  };

  struct Received {
    std::string method;
    std::string path;
    std::multimap<std::string, std::string> headers;    // names as sent
    std::multimap<std::string, std::string> params;     // query parameters and form fields
    std::string body;                                   // multipart forms: see files
    std::vector<FilePart> files;                        // multipart sections
    std::string Header(const std::string& name) const;  // first value, name in any case
  };

  LoopbackHttpServer();
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  void Start();
  // HTTPS with the given PEM certificate and key files.
  void StartTls(const std::string& certificateFile, const std::string& keyFile);
  void Stop();
  int Port() const { return port_; }
  // "http://127.0.0.1:<port>" + path ("https://" once started with TLS).
  std::string Url(const std::string& path) const;

  // How a path (without query) answers from now on, for every method.
  void Answer(const std::string& path, Reply reply);
  // Answers in turn; the last one repeats.
  void Answer(const std::string& path, std::vector<Reply> replies);
  void Answer(const std::string& path, int status, std::string body);

  // Lets the held replies go on, and every one held from now on.
  void Release();

  std::vector<Received> Requests() const;
  std::vector<Received> RequestsTo(const std::string& path) const;

 private:
  struct Route {
    std::vector<std::shared_ptr<const Reply>> replies;
    size_t next = 0;
  };

  void Run();
  std::shared_ptr<const Reply> NextReply(const std::string& path);
  // Waits up to the given time; false when the server stops meanwhile.
  bool Sleep(double seconds);
  // Waits for Release; false when the server stops first.
  bool Hold();

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::string scheme_ = "http";
  mutable std::mutex mutex_;
  std::condition_variable woken_;  // on stop and on release
  bool stopped_ = false;
  bool released_ = false;
  std::map<std::string, Route> routes_;
  std::vector<Received> received_;
};

}  // namespace Testing
