#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Vector4.h"
#include "engine/render/DrawCall.h"
#include "engine/render/DrawVertex.h"

namespace Engine {

class Asset;
class Material;
struct ShaderDefinition;

// Consecutive UI geometry that draws in one call: one shader, material, texture, stencil step
// and clipping rectangle. Positions are in the canvas's world space.
struct UIBatch {
  const ShaderDefinition* shader = nullptr;
  const Material* material = nullptr;
  unsigned texture = 0;  // GL texture name
  // Where the name comes from, to find it again when the batch is drawn in a later frame: the
  // glyph atlas, or a picture or render texture (none: white).
  bool glyphs = false;
  const Asset* textureAsset = nullptr;
  StencilMode stencil = StencilMode::Off;
  int stencilRef = 0;
  bool colorWrite = true;
  bool clip = false;
  Vector4 clipRect;
  std::vector<DrawVertex> vertices;
  std::vector<uint32_t> indices;

  bool SameState(const UIBatch& o) const {
    return shader == o.shader && material == o.material && texture == o.texture && stencil == o.stencil &&
           stencilRef == o.stencilRef && colorWrite == o.colorWrite && clip == o.clip &&
           (!clip || (clipRect.x == o.clipRect.x && clipRect.y == o.clipRect.y && clipRect.z == o.clipRect.z &&
                      clipRect.w == o.clipRect.w));
  }
};

}  // namespace Engine
