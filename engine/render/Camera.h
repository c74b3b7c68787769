#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/RenderTextureDescription.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Rect.h"
#include "engine/scene/Behaviour.h"

namespace Engine {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

// A view of the scene drawn into its target texture or the screen. Enabled cameras draw every
// frame in depth order; Render draws one at once. It looks along its transform's +Z.
class Camera : public Behaviour {
 public:
  static constexpr std::string_view TypeName = "Camera";
  template <class V>
  static void Fields(V& v) {
    v("depth", &Camera::depth_);
    v("clearFlags", &Camera::clearFlags_);
    v("backgroundColor", &Camera::backgroundColor_);
    v("cullingMask", &Camera::cullingMask_);
    v("orthographic", &Camera::orthographic_);
    v("orthographicSize", &Camera::orthographicSize_);
    v("fieldOfView", &Camera::fieldOfView_);
    v("nearClipPlane", &Camera::nearClipPlane_);
    v("farClipPlane", &Camera::farClipPlane_);
    v("rect", &Camera::rect_);
    v("targetTexture", &Camera::targetTexture_);
  }

  // Drawing order: cameras of lower depth draw first.
  float GetDepth() const { return depth_; }
  void SetDepth(float depth) { depth_ = depth; }
  CameraClearFlags GetClearFlags() const { return clearFlags_; }
  void SetClearFlags(CameraClearFlags flags) { clearFlags_ = flags; }
  Color GetBackgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(Color c) { backgroundColor_ = c; }
  // Bit n set draws the objects of layer n.
  int GetCullingMask() const { return cullingMask_; }
  void SetCullingMask(int mask) { cullingMask_ = mask; }
  bool IsOrthographic() const { return orthographic_; }
  void SetOrthographic(bool ortho) { orthographic_ = ortho; }
  // Half the view's height in world units.
  float GetOrthographicSize() const { return orthographicSize_; }
  void SetOrthographicSize(float size) { orthographicSize_ = size; }
  // Vertical, in degrees.
  float GetFieldOfView() const { return fieldOfView_; }
  void SetFieldOfView(float fov) { fieldOfView_ = fov; }
  float GetNearClipPlane() const { return nearClipPlane_; }
  void SetNearClipPlane(float d) { nearClipPlane_ = d; }
  float GetFarClipPlane() const { return farClipPlane_; }
  void SetFarClipPlane(float d) { farClipPlane_ = d; }
  // The part of the target drawn into, in fractions of it.
  Rect GetRect() const { return rect_; }
  void SetRect(Rect r) { rect_ = r; }
  // None draws to the screen.
  const std::shared_ptr<RenderTextureDescription>& GetTargetTexture() const { return targetTexture_; }
  void SetTargetTexture(std::shared_ptr<RenderTextureDescription> t) { targetTexture_ = std::move(t); }

  // The drawn rectangle in pixels of the target.
  Rect GetPixelRect() const;
  float GetAspect() const;
  // From the transform (looking along +Z) unless set; Reset goes back to that.
  Matrix4x4 GetWorldToCameraMatrix() const;
  void SetWorldToCameraMatrix(const Matrix4x4& m) { worldToCamera_ = m; }
  void ResetWorldToCameraMatrix() { worldToCamera_.reset(); }
  // From the projection fields unless set; Reset goes back to that.
  Matrix4x4 GetProjectionMatrix() const;
  void SetProjectionMatrix(const Matrix4x4& m) { projection_ = m; }
  void ResetProjectionMatrix() { projection_.reset(); }

  // Draws the camera now (also when disabled).
  void Render();
  // Every object then draws with this shader (empty: their own).
  void SetReplacementShader(std::string shaderName) {
    ChargeHeld(replacementShader_.size(), shaderName.size(), "a shader name");
    replacementShader_ = std::move(shaderName);
  }
  void ResetReplacementShader() {
    ChargeHeld(replacementShader_.size(), 0, "a shader name");
    replacementShader_.clear();
  }
  const std::string& GetReplacementShader() const { return replacementShader_; }
  // Render once with a replacement shader.
  void RenderWithShader(const std::string& shaderName);

  // The enabled cameras (active and enabled) in the engine's order: by depth, then in the
  // order they were enabled.
  static std::vector<Camera*> AllCameras();
  // The first of AllCameras whose scene object has this name; none when there is none.
  static Camera* Find(std::string_view name);
  // The scene object name that marks the main camera.
  static constexpr std::string_view kMainCameraName = "Main Camera";
  // The main camera: there are no object tags, so it is the first enabled camera whose
  // object is named kMainCameraName; none when there is none.
  static Camera* main() { return Find(kMainCameraName); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  float depth_ = 0;
  CameraClearFlags clearFlags_ = CameraClearFlags::SolidColor;
  Color backgroundColor_{0.19f, 0.3f, 0.47f, 0};
  int cullingMask_ = -1;
  bool orthographic_ = false;
  float orthographicSize_ = 5;
  float fieldOfView_ = 60;
  float nearClipPlane_ = 0.3f;
  float farClipPlane_ = 1000;
  Rect rect_{0, 0, 1, 1};
  std::shared_ptr<RenderTextureDescription> targetTexture_;
  std::optional<Matrix4x4> worldToCamera_;
  std::optional<Matrix4x4> projection_;
  std::string replacementShader_;
};

}  // namespace Engine
