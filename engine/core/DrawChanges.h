#pragma once

#include <cstdint>

namespace Engine {

// A count of the changes that can alter what is drawn: placements, the hierarchy, which
// components are live, their fields, and the pictures and materials they draw with. Drawing
// may keep what it built while the count stays the same; whatever changes what a frame shows
// notes it here.
class DrawChanges {
 public:
  static uint64_t Count() { return count_; }
  static void Note() { ++count_; }

 private:
  static inline uint64_t count_ = 1;
};

}  // namespace Engine
