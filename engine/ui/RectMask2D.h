#pragma once

#include <string_view>

#include "engine/core/DrawChanges.h"
#include "engine/scene/Behaviour.h"

namespace Engine {

// Clips the graphics below its object to its UI rectangle, without the stencil buffer: what
// falls outside the rectangle is not drawn.
class RectMask2D : public Behaviour {
 public:
  static constexpr std::string_view TypeName = "RectMask2D";
  // What it clips to moves with it.
  void OnPlacementMoved() override { DrawChanges::NoteInterface(); }
};

}  // namespace Engine
