#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/core/DrawChanges.h"
#include "engine/render/DrawVertex.h"
#include "engine/scene/Behaviour.h"

namespace Engine {

// Where a renderer puts what it draws in one frame: world-space triangles appended to the frame's
// geometry (indices count from the first vertex it appends), and the material and texture they
// draw with.
struct RenderItem {
  std::vector<DrawVertex>& vertices;
  std::vector<uint32_t>& indices;
  // The renderer's own, which it keeps through the frame's drawing: no script runs in between.
  const Material* material = nullptr;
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
  void SetMaterial(std::shared_ptr<Material> m) {
    material_ = std::move(m);
    NoteChanged();
  }
  int GetSortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order) {
    sortingOrder_ = order;
    NoteChanged();
  }

  // Fills the item; false when there is nothing to draw.
  virtual bool Build(RenderItem& item) = 0;
  // Whether Build gives the same while nothing notes a change (DrawChanges), so a camera may
  // draw what it built before: true only where every input's change is noted.
  virtual bool DrawsTheSameUntilChanged() const { return false; }
  // The shader used when the material is none.
  virtual std::string_view DefaultShader() const { return "Unlit/Texture"; }

  // Live renderers in the order they were enabled.
  static std::vector<Renderer*> AllRenderers();
  // The same without a copy, for a walk that enables, disables and destroys nothing.
  static const std::vector<Renderer*>& Live();

  // Whether it moved or changed on its own after the renderer count was `count`.
  bool ChangedSince(uint64_t count) const { return changed_ > count; }

  ~Renderer() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnPlacementMoved() override { NoteChanged(); }
  void OnFieldsWritten() override { NoteChanged(); }

 protected:
  // A value it draws with changed; the cameras build it again where it lies.
  void NoteChanged() { changed_ = DrawChanges::NoteRenderer(); }

 private:
  static void Compact();
  void LeaveLive();
  std::shared_ptr<Material> material_;
  int sortingOrder_ = 0;
  size_t liveSlot_ = 0;  // its place among the live renderers while enabled
  uint64_t changed_ = 0;
};

}  // namespace Engine
