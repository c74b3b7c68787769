/*
 * Reads component fields from JSON documents and copies them when a hierarchy is instantiated.
 * Each FieldCodec specialization pairs Read with Copy, and adds Doc and Default to describe the
 * field. The vector, optional and record codecs call the codec of their inner type, so supported
 * types nest; the primary template has no body, so an unsupported type fails to compile.
 * FieldReadContext carries the position and the lookups down. FieldCopyContext must hold the whole
 * copied hierarchy before fields are copied, or a reference to a later object keeps pointing at
 * the original.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/Error.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector4.h"

namespace Engine {

// What a field reader needs from the document around it.
struct FieldReadContext {
  std::string document;  // the document's name, for errors
  std::string path;      // where inside it, e.g. "objects[0].components[1].fields.speed"
  // Objects and components of the document by their "id". An object's id also names its first
  // component that `accepts` takes, so a field of a component type can name the object.
  std::function<Object*(const std::string& id, const std::function<bool(Object*)>& accepts)> resolveReference;
  // Assets by name, as the type the field holds (a picture is a texture or a sprite); none when
  // missing.
  std::function<std::shared_ptr<Object>(const std::string& name, std::type_index wanted)> resolveAsset;

  // Never returns, so codecs go on after a check without another branch. A message reads: document
  // 'level': objects[0].speed: expected a number.
  [[noreturn]] void Fail(const std::string& what) const {
    throw DocumentError("document '" + document + "': " + path + ": " + what);
  }
};

// Maps objects of a copied hierarchy to their copies; references outside it stay as they are.
// The pairs are a flat list sorted on the first lookup: a copy allocates nothing per object, and
// one without references never sorts.
class FieldCopyContext {
 public:
  void Add(const Object* original, Object* copy) {
    copies_.emplace_back(original, copy);
    sorted_ = false;
  }
  // Empties the map and keeps its capacity.
  void Clear() {
    copies_.clear();
    sorted_ = true;
  }
  // Binary search over the sorted pairs; an object without a pair comes back unchanged.
  Object* Map(Object* original) const {
    if (!sorted_) {
      // std::less gives a total order even for pointers to unrelated objects, which a bare < does
      // not promise; the search below must compare the same way.
      std::sort(copies_.begin(), copies_.end(),
                [](const auto& a, const auto& b) { return std::less<>{}(a.first, b.first); });
      sorted_ = true;
    }
    auto it = std::lower_bound(copies_.begin(), copies_.end(), original,
                               [](const auto& pair, const Object* key) { return std::less<>{}(pair.first, key); });
    // The search stops at the first key not less than the original, so equality is still tested:
    // with keys 10 and 30, looking up 20 lands on 30 and returns 20 itself.
    return it != copies_.end() && it->first == original ? it->second : original;
  }

 private:
  mutable std::vector<std::pair<const Object*, Object*>> copies_;
  mutable bool sorted_ = true;
};

// How one field type is read from a document and copied on instantiation.
template <class T, class Enable = void>
struct FieldCodec;

namespace FieldDetail {
// Takes whole numbers too. Checking before get reports a mismatch with document and path instead
// of as the JSON library's own exception.
inline float Number(const nlohmann::json& j, const FieldReadContext& ctx) {
  if (!j.is_number()) ctx.Fail("expected a number");
  return j.get<float>();
}
// Callers may index the first lo entries freely and must test size() for the rest. Bounds 2 and 2
// report "2 numbers", 3 and 4 report "3 to 4 numbers".
inline std::vector<float> Floats(const nlohmann::json& j, const FieldReadContext& ctx, size_t lo, size_t hi) {
  if (!j.is_array() || j.size() < lo || j.size() > hi)
    ctx.Fail("expected an array of " + std::to_string(lo) + (lo == hi ? "" : " to " + std::to_string(hi)) + " numbers");
  std::vector<float> out;
  for (const auto& e : j) out.push_back(Number(e, ctx));
  return out;
}
}  // namespace FieldDetail

template <>
struct FieldCodec<bool> {
  static void Read(const nlohmann::json& j, bool& v, const FieldReadContext& ctx) {
    if (!j.is_boolean()) ctx.Fail("expected true or false");
    v = j.get<bool>();
  }
  static void Copy(const bool& s, bool& d, const FieldCopyContext&) { d = s; }
  static std::string Doc() { return "true or false"; }
  static nlohmann::json Default(const bool& v) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
  static void Read(const nlohmann::json& j, T& v, const FieldReadContext& ctx) {
    if constexpr (std::is_integral_v<T>) {
      // A number written with a decimal point is parsed as floating point, so 2.0 is refused for
      // an integer field, while a float field takes 2.
      if (!j.is_number_integer()) ctx.Fail("expected a whole number");
    } else if (!j.is_number()) {
      ctx.Fail("expected a number");
    }
    v = j.get<T>();
  }
  static void Copy(const T& s, T& d, const FieldCopyContext&) { d = s; }
  static std::string Doc() { return std::is_integral_v<T> ? "whole number" : "number"; }
  static nlohmann::json Default(const T& v) { return v; }
};

// Enums are stored by numeric value, in Read and Default alike, so renumbering the enumerators
// changes what existing documents mean.
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
  static void Read(const nlohmann::json& j, T& v, const FieldReadContext& ctx) {
    if (!j.is_number_integer()) ctx.Fail("expected a whole number");
    v = static_cast<T>(j.get<int>());
  }
  static void Copy(const T& s, T& d, const FieldCopyContext&) { d = s; }
  static std::string Doc() { return "whole number (a choice)"; }
  static nlohmann::json Default(const T& v) { return static_cast<int>(v); }
};

template <>
struct FieldCodec<std::string> {
  static void Read(const nlohmann::json& j, std::string& v, const FieldReadContext& ctx) {
    if (!j.is_string()) ctx.Fail("expected a text");
    v = j.get<std::string>();
  }
  static void Copy(const std::string& s, std::string& d, const FieldCopyContext&) { d = s; }
  static std::string Doc() { return "text"; }
  static nlohmann::json Default(const std::string& v) { return v; }
};

template <>
struct FieldCodec<Vector2> {
  static void Read(const nlohmann::json& j, Vector2& v, const FieldReadContext& ctx) {
    auto f = FieldDetail::Floats(j, ctx, 2, 2);
    v = {f[0], f[1]};
  }
  static void Copy(const Vector2& s, Vector2& d, const FieldCopyContext&) { d = s; }
  static std::string Doc() { return "[x, y]"; }
  static nlohmann::json Default(const Vector2& v) { return {v.x, v.y}; }
};

template <>
struct FieldCodec<Vector3> {
  static void Read(const nlohmann::json& j, Vector3& v, const FieldReadContext& ctx) {
    auto f = FieldDetail::Floats(j, ctx, 2, 3);
    // A missing third entry sets z to 0 rather than keeping the old one: [1, 2] gives (1, 2, 0).
    v = {f[0], f[1], f.size() > 2 ? f[2] : 0.0f};
  }
  static void Copy(const Vector3& s, Vector3& d, const FieldCopyContext&) { d = s; }
  static std::string Doc() { return "[x, y, z] (z may be left out: 0)"; }
  static nlohmann::json Default(const Vector3& v) { return {v.x, v.y, v.z}; }
};

template <>
struct FieldCodec<Vector4> {
  static void Read(const nlohmann::json& j, Vector4& v, const FieldReadContext& ctx) {
    auto f = FieldDetail::Floats(j, ctx, 4, 4);
    v = {f[0], f[1], f[2], f[3]};
  }
  static void Copy(const Vector4& s, Vector4& d, const FieldCopyContext&) { d = s; }
  static std::string Doc() { return "[x, y, z, w]"; }
  static nlohmann::json Default(const Vector4& v) { return {v.x, v.y, v.z, v.w}; }
};

// Three numbers are Euler angles in degrees; four are a quaternion.
template <>
struct FieldCodec<Quaternion> {
  static void Read(const nlohmann::json& j, Quaternion& v, const FieldReadContext& ctx) {
    auto f = FieldDetail::Floats(j, ctx, 3, 4);
    // The entry count alone picks the meaning: [0, 90, 0] is read as angles, [0, 0, 0, 1] is
    // stored as x, y, z, w.
    v = f.size() == 3 ? Quaternion::Euler(f[0], f[1], f[2]) : Quaternion{f[0], f[1], f[2], f[3]};
  }
  static void Copy(const Quaternion& s, Quaternion& d, const FieldCopyContext&) { d = s; }
  static std::string Doc() { return "[x, y, z] Euler angles in degrees, or [x, y, z, w] a quaternion"; }
  // Writes four entries, so reading the default back takes the quaternion branch.
  static nlohmann::json Default(const Quaternion& v) { return {v.x, v.y, v.z, v.w}; }
};

template <>
struct FieldCodec<Color> {
  static void Read(const nlohmann::json& j, Color& v, const FieldReadContext& ctx) {
    auto f = FieldDetail::Floats(j, ctx, 3, 4);
    // Alpha becomes 1 when left out, whatever the field held before: [1, 0, 0] is opaque red.
    v = {f[0], f[1], f[2], f.size() > 3 ? f[3] : 1.0f};
  }
  static void Copy(const Color& s, Color& d, const FieldCopyContext&) { d = s; }
  static std::string Doc() { return "[r, g, b, a] from 0 to 1 (a may be left out: 1)"; }
  static nlohmann::json Default(const Color& v) { return {v.r, v.g, v.b, v.a}; }
};

template <>
struct FieldCodec<Rect> {
  static void Read(const nlohmann::json& j, Rect& v, const FieldReadContext& ctx) {
    auto f = FieldDetail::Floats(j, ctx, 4, 4);
    v = {f[0], f[1], f[2], f[3]};
  }
  static void Copy(const Rect& s, Rect& d, const FieldCopyContext&) { d = s; }
  static std::string Doc() { return "[x, y, width, height]"; }
  static nlohmann::json Default(const Rect& v) { return {v.x, v.y, v.width, v.height}; }
};

// {"ref": "<id>"} names an object or component of the same document; null is none.
template <class T>
struct FieldCodec<Ref<T>> {
  static void Read(const nlohmann::json& j, Ref<T>& v, const FieldReadContext& ctx) {
    if (j.is_null()) {
      v = nullptr;
      return;
    }
    // contains must come before j["ref"], because indexing a const JSON object with an absent key
    // is undefined.
    if (!j.is_object() || !j.contains("ref") || !(j["ref"].is_string() || j["ref"].is_number_integer()))
      ctx.Fail("expected a reference {\"ref\": id} or null");
    // Number ids are turned into text, so {"ref": 4} and {"ref": "4"} ask the resolver for the
    // same id.
    std::string id = j["ref"].is_string() ? j["ref"].get<std::string>() : std::to_string(j["ref"].get<long long>());
    // The predicate tells the resolver which type the field holds, so an object's id can lead to
    // its component. Without a resolver, a non-null reference fails below.
    Object* target = ctx.resolveReference
                         ? ctx.resolveReference(id, [](Object* o) { return dynamic_cast<T*>(o) != nullptr; })
                         : nullptr;
    if (!target) ctx.Fail("reference to '" + id + "', which is not in the document");
    T* typed = dynamic_cast<T*>(target);
    if (!typed) ctx.Fail("reference to '" + id + "', which is of another type");
    v = typed;
  }
  static void Copy(const Ref<T>& s, Ref<T>& d, const FieldCopyContext& ctx) {
    T* original = s.Get();
    // A target inside the copied hierarchy is replaced by its copy; one outside stays shared. Map
    // returns a plain Object, so the cast restores the type, or gives null when it does not fit.
    d = original ? dynamic_cast<T*>(ctx.Map(original)) : nullptr;
  }
  static std::string Doc() { return "{\"ref\": id} of an object or component in the document, or null"; }
  static nlohmann::json Default(const Ref<T>&) { return nullptr; }
};

// {"asset": "<name>"} names an asset; a missing asset is none.
template <class T>
struct FieldCodec<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Object, T>>> {
  static void Read(const nlohmann::json& j, std::shared_ptr<T>& v, const FieldReadContext& ctx) {
    if (j.is_null()) {
      v.reset();
      return;
    }
    if (!j.is_object() || !j.contains("asset") || !j["asset"].is_string())
      ctx.Fail("expected an asset {\"asset\": name} or null");
    // No resolver, no match or an asset that is not a T all leave the field null without an error,
    // unlike a Ref that cannot be resolved.
    auto found = ctx.resolveAsset ? ctx.resolveAsset(j["asset"].get<std::string>(), typeid(T)) : nullptr;
    v = std::dynamic_pointer_cast<T>(found);
  }
  static void Copy(const std::shared_ptr<T>& s, std::shared_ptr<T>& d, const FieldCopyContext&) { d = s; }
  static std::string Doc() { return "{\"asset\": name}, or null"; }
  static nlohmann::json Default(const std::shared_ptr<T>& v) {
    return v ? nlohmann::json{{"asset", v->GetName()}} : nlohmann::json(nullptr);
  }
};

// null is none; anything else is read as the value.
template <class T>
struct FieldCodec<std::optional<T>> {
  static void Read(const nlohmann::json& j, std::optional<T>& v, const FieldReadContext& ctx) {
    if (j.is_null()) {
      v.reset();
      return;
    }
    // Reads into a fresh value: a failed read leaves v as it was, and record fields left out take
    // T's defaults instead of what v held.
    T value{};
    FieldCodec<T>::Read(j, value, ctx);
    v = std::move(value);
  }
  static void Copy(const std::optional<T>& s, std::optional<T>& d, const FieldCopyContext& ctx) {
    if (!s) {
      d.reset();
      return;
    }
    T value{};
    FieldCodec<T>::Copy(*s, value, ctx);
    d = std::move(value);
  }
  static std::string Doc() { return FieldCodec<T>::Doc() + ", or null"; }
  static nlohmann::json Default(const std::optional<T>& v) {
    return v ? FieldCodec<T>::Default(*v) : nlohmann::json(nullptr);
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static void Read(const nlohmann::json& j, std::vector<T>& v, const FieldReadContext& ctx) {
    if (!j.is_array()) ctx.Fail("expected an array");
    // Clearing first makes every element default-made, so record fields missing from the document
    // do not inherit values from the old elements.
    v.clear();
    v.resize(j.size());
    // One context serves all elements; its path is rebuilt from ctx.path each time, so items turns
    // into items[0], then items[1], not items[0][1].
    FieldReadContext inner = ctx;
    for (size_t i = 0; i < j.size(); ++i) {
      inner.path = ctx.path + "[" + std::to_string(i) + "]";
      FieldCodec<T>::Read(j[i], v[i], inner);
    }
  }
  static void Copy(const std::vector<T>& s, std::vector<T>& d, const FieldCopyContext& ctx) {
    d.clear();
    d.resize(s.size());
    // Goes through the element codec, not plain vector assignment, so that references in the
    // elements are mapped to their copies.
    for (size_t i = 0; i < s.size(); ++i) FieldCodec<T>::Copy(s[i], d[i], ctx);
  }
  static std::string Doc() { return "array of: " + FieldCodec<T>::Doc(); }
  static nlohmann::json Default(const std::vector<T>& v) {
    nlohmann::json out = nlohmann::json::array();
    for (const T& e : v) out.push_back(FieldCodec<T>::Default(e));
    return out;
  }
};

namespace FieldDetail {
struct RecordProbe {
  template <class M, class C>
  void operator()(std::string_view, M C::*) {}
};
}  // namespace FieldDetail

// A plain record (not an engine object) that declares its fields like a component,
//   template <class V> static void Fields(V& v) { v("type", &Fit::type); ... }
// is an object of those fields in a document: {"type": 1, "target": {"ref": 4}}. Fields left out
// keep their defaults; an unknown one is an error.
// The formatter of this toolchain breaks requires clauses apart.
// clang-format off
template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_class_v<T> && !std::is_base_of_v<Object, T> &&
                                      requires(FieldDetail::RecordProbe& p) { T::Fields(p); }>> {
  static void Read(const nlohmann::json& j, T& v, const FieldReadContext& ctx) {
    if (!j.is_object()) ctx.Fail("expected an object of fields");
    size_t matched = 0;
    auto read = [&](std::string_view name, auto T::*member) {
      auto it = j.find(std::string(name));
      if (it == j.end()) return;
      ++matched;
      // A copy of the context, so that the longer path does not leak into the fields read after
      // this one.
      FieldReadContext inner = ctx;
      inner.path = ctx.path + "." + std::string(name);
      FieldCodec<std::remove_cvref_t<decltype(v.*member)>>::Read(*it, v.*member, inner);
    };
    T::Fields(read);
    // Equal counts mean no unknown key, so the second pass is skipped. For {"type": 1, "tpye": 2}
    // with only type declared, matched is 1 and the size 2, so the loop runs and fails on tpye.
    if (matched == j.size()) return;
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool known = false;
      auto find = [&](std::string_view name, auto) { known = known || name == it.key(); };
      T::Fields(find);
      if (!known) ctx.Fail("no field '" + it.key() + "' here");
    }
  }
  static void Copy(const T& s, T& d, const FieldCopyContext& ctx) {
    // Only members declared in Fields are copied; any other member keeps the value d already has.
    auto copy = [&](std::string_view, auto T::*member) {
      FieldCodec<std::remove_cvref_t<decltype(d.*member)>>::Copy(s.*member, d.*member, ctx);
    };
    T::Fields(copy);
  }
  static std::string Doc() {
    std::string out = "{";
    auto doc = [&](std::string_view name, auto T::*member) {
      using M = std::remove_cvref_t<decltype(std::declval<T&>().*member)>;
      // Before the first field out holds just the brace, so a size above 1 means a comma is due:
      // an int count and a string name give {"count": whole number, "name": text}.
      out += (out.size() > 1 ? ", \"" : "\"") + std::string(name) + "\": " + FieldCodec<M>::Doc();
    };
    T::Fields(doc);
    return out + "}";
  }
  static nlohmann::json Default(const T& v) {
    // Starts as an object so that a record whose Fields declares nothing gives {} and not null.
    nlohmann::json out = nlohmann::json::object();
    auto write = [&](std::string_view name, auto T::*member) {
      using M = std::remove_cvref_t<decltype(v.*member)>;
      out[std::string(name)] = FieldCodec<M>::Default(v.*member);
    };
    T::Fields(write);
    return out;
  }
};
// clang-format on

}  // namespace Engine
