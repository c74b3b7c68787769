#pragma once

#include <atomic>
#include <cstdint>

namespace Engine {

// Counts of the changes that can alter what is drawn: placements, the hierarchy, which
// components are live, their fields, and the pictures and materials they draw with. Drawing
// may keep what it built while its count stays the same; whatever changes what a frame shows
// notes it here. The scene's renderers and the canvases' graphics are counted apart, so a
// moving sprite leaves a still interface as it was built.
class DrawChanges {
 public:
  static uint64_t SceneCount() { return scene_.load(std::memory_order_relaxed); }
  static uint64_t InterfaceCount() { return interface_.load(std::memory_order_relaxed); }
  // A change that may alter either.
  static void Note() { NoteScene(), NoteInterface(); }
  static void NoteScene() { scene_.fetch_add(1, std::memory_order_relaxed); }
  static void NoteInterface() { interface_.fetch_add(1, std::memory_order_relaxed); }
  // A change to one renderer alone (it moved, or a value it draws with changed), which a camera
  // can build again in place. The count it returns marks the renderer.
  static uint64_t RendererCount() { return renderers_.load(std::memory_order_relaxed); }
  static uint64_t NoteRenderer() { return renderers_.fetch_add(1, std::memory_order_relaxed) + 1; }
  // The same for one canvas graphic, which a canvas can build again in place.
  static uint64_t GraphicCount() { return graphics_.load(std::memory_order_relaxed); }
  static uint64_t NoteGraphic() { return graphics_.fetch_add(1, std::memory_order_relaxed) + 1; }

 private:
  // Atomic, so a picture made off the main thread may note its change too.
  static inline std::atomic<uint64_t> scene_{1};
  static inline std::atomic<uint64_t> interface_{1};
  static inline std::atomic<uint64_t> renderers_{1};
  static inline std::atomic<uint64_t> graphics_{1};
};

}  // namespace Engine
