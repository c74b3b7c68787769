#pragma once

#include <memory>
#include <string_view>

#include "engine/assets/Material.h"
#include "engine/core/DrawChanges.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"

namespace Engine {

class Canvas;
class UIRect;

// Something a canvas draws in its UI rectangle: the base of text and images. A graphic that
// is a raycast target takes pointer hits inside its rectangle (and inside every mask above it).
// A change to what it draws marks it (NoteChanged): its canvas builds it again, where it lies
// when it takes as many vertices in the same state, and the whole canvas otherwise.
class Graphic : public Behaviour {
 public:
  static constexpr std::string_view TypeName = "Graphic";
  template <class V>
  static void Fields(V& v) {
    v("color", &Graphic::color_);
    v("material", &Graphic::material_);
    v("raycastTarget", &Graphic::raycastTarget_);
  }

  Color GetColor() const { return color_; }
  void SetColor(Color c) {
    color_ = c;
    NoteChanged();
  }
  // None draws with the default UI material.
  const std::shared_ptr<Material>& GetMaterial() const { return material_; }
  void SetMaterial(std::shared_ptr<Material> material) {
    material_ = std::move(material);
    NoteChanged();
  }
  bool IsRaycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool target) { raycastTarget_ = target; }

  // None when the object's transform is not a UIRect.
  UIRect* GetUIRect() const;
  // The nearest canvas above (or on) the graphic's object.
  Canvas* GetCanvas() const;
  // Whether a screen point falls inside the rectangle and every active mask above it, up to
  // the root canvas. Does not look at raycastTarget or whether the graphic is live.
  bool HitsScreenPoint(Vector2 screenPoint) const;

  // Whether it moved or its colour changed after the graphic count was `count`.
  bool ChangedSince(uint64_t count) const { return changed_ > count; }

  void OnEnable() override;
  void OnPlacementMoved() override { NoteChanged(); }
  void OnFieldsWritten() override { NoteChanged(); }

 protected:
  // A value it draws with changed; its canvas builds it again where it lies.
  void NoteChanged() { changed_ = DrawChanges::NoteGraphic(); }

 private:
  Color color_ = Color::white();
  std::shared_ptr<Material> material_;
  bool raycastTarget_ = true;
  uint64_t changed_ = 0;
};

}  // namespace Engine
