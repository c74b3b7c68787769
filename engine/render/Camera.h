#pragma once

#include <string_view>
#include <vector>

#include "engine/scene/Behaviour.h"

namespace Engine {

// A camera, as far as the UI needs one now: canvases drawn by a camera and views that look
// their camera up by name. A camera's name is its scene object's name. Drawing comes with the
// renderer.
class Camera : public Behaviour {
 public:
  static constexpr std::string_view TypeName = "Camera";
  template <class V>
  static void Fields(V& v) {
    v("depth", &Camera::depth_);
    v("orthographic", &Camera::orthographic);
    v("orthographicSize", &Camera::orthographicSize);
    v("fieldOfView", &Camera::fieldOfView);
    v("nearClipPlane", &Camera::nearClipPlane);
    v("farClipPlane", &Camera::farClipPlane);
  }

  // The lens. Perspective by default; fieldOfView is the vertical angle in degrees,
  // orthographicSize half the height of the view in world units.
  bool orthographic = false;
  float orthographicSize = 5;
  float fieldOfView = 60;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;

  // The scene object name that marks the main camera.
  static constexpr std::string_view kMainCameraName = "Main Camera";

  // Drawing order: cameras of lower depth draw first.
  float GetDepth() const { return depth_; }
  void SetDepth(float depth) { depth_ = depth; }

  // The enabled cameras (active and enabled) in the engine's order: by depth, then in the
  // order they were enabled.
  static std::vector<Camera*> AllCameras();
  // The first of AllCameras whose scene object has this name; none when there is none.
  static Camera* Find(std::string_view name);
  // The camera components fall back on when none is configured: the first of AllCameras whose
  // object is named kMainCameraName; none when there is none.
  static Camera* main() { return Find(kMainCameraName); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  float depth_ = 0;
};

}  // namespace Engine
