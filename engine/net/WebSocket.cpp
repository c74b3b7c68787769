/*
 * Gives the Object base the address before moving it into url_.
 */
#include "engine/net/WebSocket.h"

namespace Engine {

WebSocket::WebSocket(std::string url) : Object(url), url_(std::move(url)) {}

}  // namespace Engine
