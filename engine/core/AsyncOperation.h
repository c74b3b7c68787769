#pragma once

namespace Engine {

// Work that finishes on a later frame (a bundle load, a web request). Frame routines can
// co_await one; they resume in the first routine phase after it reports done.
class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  virtual bool IsDone() const = 0;
  // 0 to 1.
  virtual float GetProgress() const { return IsDone() ? 1.0f : 0.0f; }
};

}  // namespace Engine
