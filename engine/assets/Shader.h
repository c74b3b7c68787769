#pragma once

#include <string>

#include "engine/assets/Asset.h"

namespace Engine {

// Names one of the renderer's built-in programs; the asset's name is the program's name.
class Shader : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Shader;
  explicit Shader(std::string programName) : Asset(std::move(programName)) {}
  AssetKind Kind() const override { return kKind; }
};

}  // namespace Engine
