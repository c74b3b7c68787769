#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/assets/Asset.h"
#include "engine/script/ClassBuilder.h"

namespace Vestan {

namespace ScriptFieldsDetail {
template <class M>
struct IsAsset : std::false_type {};
template <class A>
struct IsAsset<std::shared_ptr<A>> : std::is_base_of<Engine::Asset, A> {};

template <class T>
struct Visitor {
  Engine::ClassBuilder<T>& builder;
  template <class M, class C>
  void operator()(std::string_view name, M C::*member) {
    if constexpr (!IsAsset<M>::value) builder.Field(std::string(name), member);
  }
};
}  // namespace ScriptFieldsDetail

// Binds the declared fields of T that can cross into the script. Assets held by shared
// pointer cannot yet (they cross only as objects of their own); bind those by hand.
template <class T>
Engine::ClassBuilder<T>& BindScriptFields(Engine::ClassBuilder<T>& builder) {
  ScriptFieldsDetail::Visitor<T> visitor{builder};
  T::Fields(visitor);
  return builder;
}

}  // namespace Vestan
