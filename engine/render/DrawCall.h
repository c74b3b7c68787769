#pragma once

#include <cstdint>
#include <span>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector4.h"
#include "engine/render/DrawVertex.h"

namespace Engine {

class Asset;
class Material;
struct ShaderDefinition;

// What a draw does with the stencil buffer: UI masks add their shape and take it away again.
enum class StencilMode { Off, Test, Increment, Decrement };

// One draw of triangles with a shader pass and a material's parameters.
struct DrawCall {
  const ShaderDefinition* shader = nullptr;
  int pass = 0;
  const Material* material = nullptr;  // parameters; none draws with the shader's defaults
  // The texture bound as _MainTex: a GL texture name when set, else mainTexture, else the
  // material's, else white.
  unsigned mainTextureName = 0;
  const Asset* mainTexture = nullptr;
  Matrix4x4 mvp = Matrix4x4::identity();
  std::span<const DrawVertex> vertices;
  std::span<const uint32_t> indices;
  StencilMode stencil = StencilMode::Off;
  int stencilRef = 0;
  bool colorWrite = true;
  bool clip = false;
  Vector4 clipRect;  // min x, min y, max x, max y in vertex space
  bool cullBack = false;
  // Off for copies between targets, whatever the pass says.
  bool depth = true;
};

}  // namespace Engine
