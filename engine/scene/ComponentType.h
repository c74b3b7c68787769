#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/scene/FieldCodec.h"

namespace Engine {

class Component;

// Which frame hooks a component type overrides, so the frame loop calls only those.
enum ComponentHooks : uint8_t { HookUpdate = 1, HookLateUpdate = 2, HookPlacementMoved = 4 };

// A component type declares its fields once:
//   static constexpr std::string_view TypeName = "Mover";
//   template <class V> static void Fields(V& v) { v("speed", &Mover::speed); }
// The same declaration serves documents, copies on instantiation and script bindings. Private
// state that documents may set and copies carry, but the script does not see, is declared the
// same way in PrivateFields.
struct ComponentType {
  std::string name;
  // The C++ class, so other names for it (the script's full class names) can find the type.
  const std::type_info* cppType = nullptr;
  std::unique_ptr<Component> (*create)() = nullptr;
  // A Transform or a subclass: an object has exactly one, made with the object.
  bool isTransform = false;
  // A Behaviour or a subclass: it has an enabled flag.
  bool isBehaviour = false;
  // Reads the named fields of a document; an unknown name or a bad value is an error.
  void (*readFields)(Component& c, const nlohmann::json& fields, const FieldReadContext& ctx) = nullptr;
  void (*copyFields)(const Component& from, Component& to, const FieldCopyContext& ctx) = nullptr;
  // The fields as documents write them, with their defaults, for the content reference.
  struct FieldDoc {
    std::string name;
    std::string form;
    nlohmann::json defaultValue;
    bool scriptSees = true;  // declared in Fields, not PrivateFields
  };
  std::vector<FieldDoc> (*describeFields)() = nullptr;
  uint8_t hooks = 0;
  // Direct (non-virtual) calls of the type's own Update and LateUpdate, so the frame loop walks
  // a packed list without touching each component's vtable.
  void (*update)(Component& c) = nullptr;
  void (*lateUpdate)(Component& c) = nullptr;

  template <class T>
  static const ComponentType& Of();
};

namespace ComponentTypeDetail {

template <class T>
struct ReadVisitor {
  T& target;
  const nlohmann::json& fields;
  const FieldReadContext& ctx;
  size_t matched = 0;
  // C is T or a base whose Fields the type's own declaration calls.
  template <class M, class C>
  void operator()(std::string_view name, M C::*member) {
    auto it = fields.find(std::string(name));
    if (it == fields.end()) return;
    ++matched;
    FieldReadContext inner = ctx;
    inner.path = ctx.path + "." + std::string(name);
    FieldCodec<std::remove_cv_t<M>>::Read(*it, static_cast<C&>(target).*member, inner);
  }
};

template <class T>
struct CopyVisitor {
  const T& from;
  T& to;
  const FieldCopyContext& ctx;
  template <class M, class C>
  void operator()(std::string_view, M C::*member) {
    FieldCodec<std::remove_cv_t<M>>::Copy(static_cast<const C&>(from).*member, static_cast<C&>(to).*member, ctx);
  }
};

struct NameVisitor {
  const std::string& wanted;
  bool found = false;
  template <class M, class C>
  void operator()(std::string_view name, M C::*) {
    if (name == wanted) found = true;
  }
};

template <class T>
struct DescribeVisitor {
  const T& probe;
  bool scriptSees;
  std::vector<ComponentType::FieldDoc>& out;
  template <class M, class C>
  void operator()(std::string_view name, M C::*member) {
    using Codec = FieldCodec<std::remove_cv_t<M>>;
    out.push_back({std::string(name), Codec::Doc(), Codec::Default(static_cast<const C&>(probe).*member), scriptSees});
  }
};

// The formatter of this toolchain breaks requires clauses apart.
// clang-format off
template <class T, class V>
constexpr bool kHasFields = requires(V& v) { T::Fields(v); } || requires(V& v) { T::PrivateFields(v); };
// clang-format on

// Every field of the type: Fields, then PrivateFields.
template <class T, class V>
void VisitFields(V& v) {
  if constexpr (requires { T::Fields(v); }) T::Fields(v);
  if constexpr (requires { T::PrivateFields(v); }) T::PrivateFields(v);
}

template <class T>
void ReadFields(Component& c, const nlohmann::json& fields, const FieldReadContext& ctx) {
  if (!fields.is_object()) ctx.Fail("expected an object of fields");
  if constexpr (kHasFields<T, ReadVisitor<T>>) {
    ReadVisitor<T> v{static_cast<T&>(c), fields, ctx};
    VisitFields<T>(v);
    static_cast<T&>(c).OnFieldsWritten();
    if (v.matched == fields.size()) return;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
      NameVisitor n{it.key()};
      VisitFields<T>(n);
      if (!n.found) ctx.Fail("no field '" + it.key() + "' in " + std::string(T::TypeName));
    }
  } else if (!fields.empty()) {
    ctx.Fail(std::string(T::TypeName) + " has no fields");
  }
}

// Read off a default-made component, so the defaults are the ones a document starts from.
template <class T>
std::vector<ComponentType::FieldDoc> DescribeFields() {
  std::vector<ComponentType::FieldDoc> out;
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
    const T probe;
    if constexpr (requires(DescribeVisitor<T>& v) { T::Fields(v); }) {
      DescribeVisitor<T> v{probe, true, out};
      T::Fields(v);
    }
    if constexpr (requires(DescribeVisitor<T>& v) { T::PrivateFields(v); }) {
      DescribeVisitor<T> v{probe, false, out};
      T::PrivateFields(v);
    }
  }
  return out;
}

template <class T>
void CopyFields(const Component& from, Component& to, const FieldCopyContext& ctx) {
  if constexpr (kHasFields<T, CopyVisitor<T>>) {
    CopyVisitor<T> v{static_cast<const T&>(from), static_cast<T&>(to), ctx};
    VisitFields<T>(v);
    static_cast<T&>(to).OnFieldsWritten();
  }
}

}  // namespace ComponentTypeDetail

}  // namespace Engine
