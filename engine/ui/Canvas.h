#pragma once

#include <string_view>
#include <vector>

#include "engine/core/DrawChanges.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/scene/Behaviour.h"

namespace Engine {

class UIRect;

// The root of a UI: the graphics below it are drawn (and hit by pointers) in hierarchy order,
// later siblings on top. A root canvas covers the screen: its UIRect is sized to the screen
// (Engine::Screen) over scaleFactor and its local scale is scaleFactor, so in an overlay its
// world space is screen pixels. A canvas drawn by a camera sits planeDistance in front of it;
// one whose camera is none or disabled is drawn as an overlay. A canvas below another canvas
// is part of that canvas and leaves its rectangle alone.
//
// Overlays are above camera-drawn canvases; among overlays a higher sortingOrder is on top;
// camera-drawn canvases follow their camera's depth, then sortingOrder, the nearer one on top.
class Canvas : public Behaviour {
 public:
  static constexpr std::string_view TypeName = "Canvas";
  // A world-space canvas is an object of the scene: its rectangle stays as set, and every
  // camera that sees its layer draws it.
  enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };
  template <class V>
  static void Fields(V& v) {
    v("renderMode", &Canvas::renderMode_);
    v("worldCamera", &Canvas::worldCamera_);
    v("planeDistance", &Canvas::planeDistance_);
    v("scaleFactor", &Canvas::scaleFactor_);
    v("sortingOrder", &Canvas::sortingOrder_);
  }

  RenderMode GetRenderMode() const { return renderMode_; }
  void SetRenderMode(RenderMode mode);
  Camera* GetWorldCamera() const { return worldCamera_.Get(); }
  void SetWorldCamera(Camera* camera);
  float GetPlaneDistance() const { return planeDistance_; }
  void SetPlaneDistance(float distance);
  float GetScaleFactor() const { return scaleFactor_; }
  // Throws Engine::Error unless positive.
  void SetScaleFactor(float factor);
  int GetSortingOrder() const { return sortingOrder_; }
  // Its texts are laid out for the scale it shows at.
  void OnPlacementMoved() override { DrawChanges::NoteInterface(); }
  void SetSortingOrder(int order) {
    sortingOrder_ = order;
    DrawChanges::NoteInterface();
  }

  bool IsRootCanvas() const;
  // The outermost canvas this one belongs to (itself when it is a root).
  Canvas* GetRootCanvas();
  // True when drawn as an overlay (also a camera-drawn canvas without a usable camera).
  bool IsOverlay() const;

  // A screen point on the canvas's plane, in world space.
  Vector3 ScreenToWorldPoint(Vector2 screenPoint) const;
  // Fits a root canvas's rectangle to the screen and its camera; cheap when nothing changed.
  void FitToScreen();

  // The live root canvases, bottom first (the order they are drawn and hit in).
  static std::vector<Canvas*> RootCanvasesInDrawOrder();

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
  Ref<Camera> worldCamera_;
  float planeDistance_ = 100;
  float scaleFactor_ = 1;
  int sortingOrder_ = 0;
};

}  // namespace Engine
