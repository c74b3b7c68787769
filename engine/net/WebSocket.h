#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Object.h"

namespace Engine {

// A web socket connection as the script sees it: an address and four notifications. Only the
// notification shapes exist so far, so callbacks can be converted to them; no client drives
// them yet.
class WebSocket : public Object {
 public:
  // Types of their own, so the script's callbacks are converted to them rather than passed as
  // plain callbacks of the same arguments. An error reaches the script as its message.
  struct OpenedHandler : std::function<void(WebSocket*)> {
    using std::function<void(WebSocket*)>::function;
  };
  struct MessageHandler : std::function<void(WebSocket*, std::string message)> {
    using std::function<void(WebSocket*, std::string)>::function;
  };
  struct ErrorHandler : std::function<void(WebSocket*, std::string error)> {
    using std::function<void(WebSocket*, std::string)>::function;
  };
  struct ClosedHandler : std::function<void(WebSocket*, uint16_t code, std::string message)> {
    using std::function<void(WebSocket*, uint16_t, std::string)>::function;
  };

  explicit WebSocket(std::string url);

  const std::string& GetUrl() const { return url_; }

  OpenedHandler OnOpen;
  MessageHandler OnMessage;
  ErrorHandler OnError;
  ClosedHandler OnClosed;

 private:
  std::string url_;
};

}  // namespace Engine
