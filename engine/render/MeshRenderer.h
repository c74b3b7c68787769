#pragma once

#include <string_view>

#include "engine/render/Renderer.h"

namespace Engine {

// Draws the mesh of the object's mesh filter with the renderer's material.
class MeshRenderer : public Renderer {
 public:
  static constexpr std::string_view TypeName = "MeshRenderer";
  template <class V>
  static void Fields(V& v) {
    Renderer::Fields(v);
  }
  bool Build(RenderItem& item) override;
};

}  // namespace Engine
