#pragma once

#include <cstdint>

namespace Engine {

// Counts of the changes that can alter what is drawn: placements, the hierarchy, which
// components are live, their fields, and the pictures and materials they draw with. Drawing
// may keep what it built while its count stays the same; whatever changes what a frame shows
// notes it here. The scene's renderers and the canvases' graphics are counted apart, so a
// moving sprite leaves a still interface as it was built, and the other way round.
class DrawChanges {
 public:
  static uint64_t SceneCount() { return scene_; }
  static uint64_t InterfaceCount() { return interface_; }
  // A change that may alter either.
  static void Note() { ++scene_, ++interface_; }
  static void NoteScene() { ++scene_; }
  static void NoteInterface() { ++interface_; }

 private:
  static inline uint64_t scene_ = 1;
  static inline uint64_t interface_ = 1;
};

}  // namespace Engine
