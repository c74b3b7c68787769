/*
 * Keeps a material's shader parameters in one map per value type, keyed by name. Reading an unset
 * name gives a fixed default and adds nothing. SetTexture and Copy also keep the material's charge
 * for held bytes in step with its entries.
 */
#include "engine/assets/Material.h"

namespace Engine {

Material::Material(std::string name, std::string shaderName)
    : Asset(std::move(name)) {
  SetShaderName(std::move(shaderName));
}

std::shared_ptr<Material> Material::Copy() const {
  auto copy = std::make_shared<Material>(GetName(), shaderName_);
  // Assigning the maps bypasses the setters, so the parameters are charged here in one sum.
  // Textures are shared with the copy, but setting a parameter on one material leaves the other
  // alone.
  copy->ChargeHeld(0, ParameterBytes(), "a material's parameters");
  copy->floats_ = floats_;
  copy->colors_ = colors_;
  copy->textures_ = textures_;
  copy->vectors_ = vectors_;
  copy->matrices_ = matrices_;
  copy->renderTextures_ = renderTextures_;
  return copy;
}

float Material::GetFloat(std::string_view name) const {
  auto it = floats_.find(std::string(name));
  return it == floats_.end() ? 0.0f : it->second;
}

Color Material::GetColor(std::string_view name) const {
  auto it = colors_.find(std::string(name));
  return it == colors_.end() ? Color::white() : it->second;
}

std::shared_ptr<Texture2D> Material::GetTexture(std::string_view name) const {
  auto it = textures_.find(std::string(name));
  return it == textures_.end() ? nullptr : it->second;
}

void Material::SetTexture(std::string_view name, std::shared_ptr<Texture2D> texture) {
  DrawChanges::Note();
  if (texture)
    Put(textures_, name, std::move(texture));
  else if (textures_.erase(std::string(name)))
    ChargeHeld(EntryBytes(name), 0, "a material parameter");
}

size_t Material::ParameterBytes() const {
  size_t bytes = 0;
  auto add = [&bytes](const auto& map) {
    // The size depends on the name alone: a texture's own pixels are not counted.
    for (const auto& entry : map) bytes += EntryBytes(entry.first);
  };
  add(floats_);
  add(colors_);
  add(textures_);
  add(vectors_);
  add(matrices_);
  add(renderTextures_);
  return bytes;
}

Vector4 Material::GetVector(std::string_view name) const {
  auto it = vectors_.find(std::string(name));
  return it == vectors_.end() ? Vector4{} : it->second;
}

Matrix4x4 Material::GetMatrix(std::string_view name) const {
  auto it = matrices_.find(std::string(name));
  return it == matrices_.end() ? Matrix4x4::identity() : it->second;
}

std::shared_ptr<RenderTextureDescription> Material::GetRenderTexture(std::string_view name) const {
  auto it = renderTextures_.find(std::string(name));
  return it == renderTextures_.end() ? nullptr : it->second;
}

void Material::SetRenderTexture(std::string_view name, std::shared_ptr<RenderTextureDescription> texture) {
  DrawChanges::Note();
  if (texture)
    renderTextures_[std::string(name)] = std::move(texture);
  else
    renderTextures_.erase(std::string(name));
}

Vector4 Material::mainTextureScaleOffset() const {
  std::string st = std::string(kMainTexture) + "_ST";
  // The default is a scale of 1 and an offset of 0. HasVector is asked first because GetVector
  // would return Vector4{} for an unset name.
  return HasVector(st) ? GetVector(st) : Vector4{1, 1, 0, 0};
}

}  // namespace Engine
