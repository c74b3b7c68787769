#pragma once

#include <any>
#include <string>
#include <utility>

#include "engine/script/ScriptError.h"
#include "engine/script/ScriptTypeName.h"

namespace Engine {

// A callback of some shape held without its static type: what converters take. The shape is
// checked when the callback is used, not when it is stored.
class Delegate {
 public:
  Delegate() = default;

  // An empty callback gives a none delegate.
  template <class F>
  static Delegate Of(F callback) {
    Delegate d;
    if (callback) {
      d.shape_ = ScriptTypeName::Of<F>();
      d.callback_ = std::move(callback);
    }
    return d;
  }

  bool IsNone() const { return !callback_.has_value(); }
  // The shape's name, "" for none.
  const std::string& Shape() const { return shape_; }

  // The held callback as F: a ScriptNullError when none, a ScriptCastError for another shape.
  template <class F>
  const F& As() const {
    if (!callback_.has_value()) {
      throw ScriptNullError("the held callback is none (a '" + ScriptTypeName::Of<F>() + "' was expected)");
    }
    const F* f = std::any_cast<F>(&callback_);
    if (!f) {
      throw ScriptCastError("cannot cast a callback of shape '" + shape_ + "' to '" + ScriptTypeName::Of<F>() + "'");
    }
    return *f;
  }

 private:
  std::any callback_;
  std::string shape_;
};

}  // namespace Engine
