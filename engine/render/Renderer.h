#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/render/DrawVertex.h"
#include "engine/scene/Behaviour.h"

namespace Engine {

// What a renderer hands the camera for one frame: world-space triangles, the material and
// texture they draw with.
struct RenderItem {
  std::vector<DrawVertex> vertices;
  std::vector<uint32_t> indices;
  std::shared_ptr<Material> material;
  const Asset* texture = nullptr;  // _MainTex instead of the material's; none keeps the material's
  int sortingOrder = 0;
};

// The base of components that draw scene geometry. Each live renderer is drawn by every camera
// whose culling mask holds its object's layer.
class Renderer : public Behaviour {
 public:
  template <class V>
  static void Fields(V& v) {
    v("material", &Renderer::material_);
    v("sortingOrder", &Renderer::sortingOrder_);
  }

  const std::shared_ptr<Material>& GetMaterial() const { return material_; }
  void SetMaterial(std::shared_ptr<Material> m) { material_ = std::move(m); }
  int GetSortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order) { sortingOrder_ = order; }

  // Fills the item; false when there is nothing to draw.
  virtual bool Build(RenderItem& item) = 0;
  // The shader used when the material is none.
  virtual std::string_view DefaultShader() const { return "Unlit/Texture"; }

  // Live renderers in the order they were enabled.
  static std::vector<Renderer*> AllRenderers();

  void OnEnable() override;
  void OnDisable() override;

 private:
  static void Compact();
  std::shared_ptr<Material> material_;
  int sortingOrder_ = 0;
  size_t liveSlot_ = 0;  // its place among the live renderers while enabled
};

}  // namespace Engine
