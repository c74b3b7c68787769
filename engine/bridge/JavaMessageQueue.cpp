/*
 * Guards a message list with one mutex; TakeAll swaps the list out, so the caller works through
 * its batch without holding the lock.
 */
#include "engine/bridge/JavaMessageQueue.h"

#include <utility>

namespace Engine {

void JavaMessageQueue::Push(JavaMessage message) {
  std::lock_guard lock(mutex_);
  messages_.push_back(std::move(message));
}

std::vector<JavaMessage> JavaMessageQueue::TakeAll() {
  std::lock_guard lock(mutex_);
  return std::exchange(messages_, {});
}

void JavaMessageQueue::Clear() {
  std::lock_guard lock(mutex_);
  messages_.clear();
}

}  // namespace Engine
