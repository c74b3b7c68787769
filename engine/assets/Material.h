#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/Asset.h"
#include "engine/assets/RenderTextureDescription.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/DrawChanges.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector4.h"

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
  void SetShaderName(std::string name) {
    ChargeHeld(shaderName_.size(), name.size(), "a shader name");
    shaderName_ = std::move(name);
    DrawChanges::Note();
  }

  bool HasFloat(std::string_view name) const { return floats_.count(std::string(name)) > 0; }
  // 0 when not set.
  float GetFloat(std::string_view name) const;
  void SetFloat(std::string_view name, float value) { Put(floats_, name, value); }

  bool HasColor(std::string_view name) const { return colors_.count(std::string(name)) > 0; }
  // White when not set.
  Color GetColor(std::string_view name) const;
  void SetColor(std::string_view name, Color value) { Put(colors_, name, value); }
  Color color() const { return GetColor(kColor); }
  void SetColor(Color value) { SetColor(kColor, value); }

  // None when not set.
  std::shared_ptr<Texture2D> GetTexture(std::string_view name) const;
  void SetTexture(std::string_view name, std::shared_ptr<Texture2D> texture);
  std::shared_ptr<Texture2D> mainTexture() const { return GetTexture(kMainTexture); }

  bool HasVector(std::string_view name) const { return vectors_.count(std::string(name)) > 0; }
  // Zero when not set.
  Vector4 GetVector(std::string_view name) const;
  void SetVector(std::string_view name, Vector4 value) { Put(vectors_, name, value); }
  bool HasMatrix(std::string_view name) const { return matrices_.count(std::string(name)) > 0; }
  // Identity when not set.
  Matrix4x4 GetMatrix(std::string_view name) const;
  void SetMatrix(std::string_view name, const Matrix4x4& value) { matrices_[std::string(name)] = value; }
  // A render target as a texture parameter (a projector's picture, a blurred copy); a picture
  // set under the same name takes its place.
  std::shared_ptr<RenderTextureDescription> GetRenderTexture(std::string_view name) const;
  void SetRenderTexture(std::string_view name, std::shared_ptr<RenderTextureDescription> texture);
  // The main texture's scale (x, y) and offset (z, w); (1, 1, 0, 0) when not set.
  Vector4 mainTextureScaleOffset() const;

  const std::map<std::string, float>& floats() const { return floats_; }
  const std::map<std::string, Color>& colors() const { return colors_; }
  const std::map<std::string, std::shared_ptr<Texture2D>>& textures() const { return textures_; }

 protected:
  void ReleaseData() override {
    textures_.clear();
    renderTextures_.clear();
  }

 private:
  // A parameter's map node and its name, counted against the script's cap for those it sets.
  static size_t EntryBytes(std::string_view name) { return 64 + name.size(); }
  size_t ParameterBytes() const;
  template <class Map, class V>
  void Put(Map& map, std::string_view name, V value) {
    std::string key(name);
    auto it = map.find(key);
    if (it != map.end()) {
      it->second = std::move(value);
      return;
    }
    ChargeHeld(0, EntryBytes(key), "a material parameter");
    map.emplace(std::move(key), std::move(value));
  }

  std::string shaderName_;
  std::map<std::string, float> floats_;
  std::map<std::string, Color> colors_;
  std::map<std::string, std::shared_ptr<Texture2D>> textures_;
  std::map<std::string, Vector4> vectors_;
  std::map<std::string, Matrix4x4> matrices_;
  std::map<std::string, std::shared_ptr<RenderTextureDescription>> renderTextures_;
};

}  // namespace Engine
