#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/script/ClassBuilder.h"

namespace Vestan {

namespace ScriptFieldsDetail {
template <class T>
struct Visitor {
  Engine::ClassBuilder<T>& builder;
  template <class M, class C>
  void operator()(std::string_view name, M C::*member) {
    builder.Field(std::string(name), member);
  }
};
}  // namespace ScriptFieldsDetail

// Binds the declared fields of T; assets held by shared pointer cross as owning handles.
template <class T>
Engine::ClassBuilder<T>& BindScriptFields(Engine::ClassBuilder<T>& builder) {
  ScriptFieldsDetail::Visitor<T> visitor{builder};
  T::Fields(visitor);
  return builder;
}

}  // namespace Vestan
