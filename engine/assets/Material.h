#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/Asset.h"
#include "engine/assets/Texture2D.h"
#include "engine/math/Color.h"

namespace Engine {

// A shader name and the parameter values the shader is drawn with.
class Material : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Material;
  // The main colour's parameter name.
  static constexpr std::string_view kColor = "_Color";
  static constexpr std::string_view kMainTexture = "_MainTex";

  Material(std::string name, std::string shaderName);
  AssetKind Kind() const override { return kKind; }
  // A new material with this one's shader and parameters (textures shared), not tracked
  // by the engine: the copy belongs to whoever made it.
  std::shared_ptr<Material> Copy() const;

  const std::string& shaderName() const { return shaderName_; }
  void SetShaderName(std::string name) { shaderName_ = std::move(name); }

  bool HasFloat(std::string_view name) const { return floats_.count(std::string(name)) > 0; }
  // 0 when not set.
  float GetFloat(std::string_view name) const;
  void SetFloat(std::string_view name, float value) { floats_[std::string(name)] = value; }

  bool HasColor(std::string_view name) const { return colors_.count(std::string(name)) > 0; }
  // White when not set.
  Color GetColor(std::string_view name) const;
  void SetColor(std::string_view name, Color value) { colors_[std::string(name)] = value; }
  Color color() const { return GetColor(kColor); }
  void SetColor(Color value) { SetColor(kColor, value); }

  // None when not set.
  std::shared_ptr<Texture2D> GetTexture(std::string_view name) const;
  void SetTexture(std::string_view name, std::shared_ptr<Texture2D> texture);
  std::shared_ptr<Texture2D> mainTexture() const { return GetTexture(kMainTexture); }

  const std::map<std::string, float>& floats() const { return floats_; }
  const std::map<std::string, Color>& colors() const { return colors_; }
  const std::map<std::string, std::shared_ptr<Texture2D>>& textures() const { return textures_; }

 protected:
  void ReleaseData() override { textures_.clear(); }

 private:
  std::string shaderName_;
  std::map<std::string, float> floats_;
  std::map<std::string, Color> colors_;
  std::map<std::string, std::shared_ptr<Texture2D>> textures_;
};

}  // namespace Engine
