#pragma once

namespace Engine {

// Implemented by components that follow the size of their object's UI rectangle (layouts,
// scroll views, graphics that rebuild their mesh). Told after the size changed.
class RectSizeHandler {
 public:
  virtual ~RectSizeHandler() = default;
  virtual void OnRectSizeChanged() = 0;
};

}  // namespace Engine
