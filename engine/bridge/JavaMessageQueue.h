#pragma once

#include <mutex>
#include <vector>

#include "engine/bridge/JavaMessage.h"

namespace Engine {

// Messages from Java in the order sent. Java may send from any of its threads; the engine's main
// thread takes them, so this is the one locked place of the bridge.
class JavaMessageQueue {
 public:
  void Push(JavaMessage message);
  // Everything queued so far; messages pushed while the caller works on these wait for the next take.
  std::vector<JavaMessage> TakeAll();
  void Clear();

 private:
  std::mutex mutex_;
  std::vector<JavaMessage> messages_;
};

}  // namespace Engine
