#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "engine/core/Object.h"

namespace Engine {

// A web socket connection as the script sees it: an address and four notifications. Only the
// notification shapes exist so far, so callbacks can be converted to them; no client drives
// them yet.
class WebSocket : public Object {
 public:
  using OpenedHandler = std::function<void(WebSocket&)>;
  using MessageHandler = std::function<void(WebSocket&, const std::string& message)>;
  using ErrorHandler = std::function<void(WebSocket&, const std::exception& error)>;
  using ClosedHandler = std::function<void(WebSocket&, uint16_t code, const std::string& message)>;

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
