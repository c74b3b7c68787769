#pragma once

#include <lua.hpp>

#include <any>
#include <functional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/script/Delegate.h"
#include "engine/script/LuaFunction.h"
#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptError.h"
#include "engine/script/ScriptTypeName.h"

namespace Engine {

// The callback shapes a Lua function may be turned into, per domain:
// - method adapter: std::function<void(A...)>;
// - function adapter: std::function<R(A...)>;
// - converter: a callback type of its own (a UI event callback, a tween getter, ...) built
//   from a registered adapter shape; it holds that callback and passes every call through
//   unchanged, testing the held callback's shape at each call (none: ScriptNullError, another
//   shape: ScriptCastError).
// Turning a Lua function into an unregistered shape is a ScriptError naming the shape.
class DelegateRegistry {
 public:
  template <class... A>
  void AddMethodAdapter() {
    AddAdapter<void, A...>();
  }
  template <class R, class... A>
  void AddFunctionAdapter() {
    AddAdapter<R, A...>();
  }
  // Target: any type constructible from a callable of Source's signature.
  template <class Target, class Source>
  void AddConverter() {
    static_assert(IsStdFunction<Source>::value, "a converter's source is an adapter shape (std::function)");
    auto [it, added] = converters_.insert_or_assign(
        std::type_index(typeid(Target)), Converter{ScriptTypeName::Of<Target>(), typeid(Source),
                                                   ScriptTypeName::Of<Source>(), [](const Delegate& held) -> std::any {
                                                     return PassThrough<Target>(held, static_cast<Source*>(nullptr));
                                                   }});
    if (added) order_.push_back(it->second.target);
  }

  template <class F>
  bool Has() const {
    std::type_index key = typeid(F);
    return adapters_.count(key) || converters_.count(key);
  }

  // Turns a Lua function (none gives an empty callback) into a callback of shape F.
  template <class F>
  F Make(const LuaFunction& function) const {
    if (function.IsNone()) return F{};
    std::type_index key = typeid(F);
    if constexpr (IsStdFunction<F>::value) {
      if (adapters_.count(key)) return IsStdFunction<F>::Adapt(function);
    }
    if (auto it = converters_.find(key); it != converters_.end()) {
      auto source = adapters_.find(it->second.source);
      if (source == adapters_.end()) {
        throw ScriptError("cannot turn a Lua function into '" + it->second.target + "': its source shape '" +
                          it->second.sourceShape + "' is not registered");
      }
      return std::any_cast<F>(it->second.convert(source->second.make(function)));
    }
    throw ScriptError("cannot turn a Lua function into a callback of shape '" + ScriptTypeName::Of<F>() +
                      "': the shape is not registered");
  }

  // Applies the converter registered for Target to a held callback.
  template <class Target>
  Target Convert(const Delegate& held) const {
    auto it = converters_.find(typeid(Target));
    if (it == converters_.end())
      throw ScriptError("no converter to '" + ScriptTypeName::Of<Target>() + "' is registered");
    return std::any_cast<Target>(it->second.convert(held));
  }

  // Every registered shape and converter target, in registration order.
  const std::vector<std::string>& Shapes() const { return order_; }

 private:
  template <class F>
  struct IsStdFunction : std::false_type {};
  template <class R, class... A>
  struct IsStdFunction<std::function<R(A...)>> : std::true_type {
    static std::function<R(A...)> Adapt(const LuaFunction& function) {
      return [function](A... args) -> R { return function.Call<R>(args...); };
    }
  };

  template <class R, class... A>
  void AddAdapter() {
    using F = std::function<R(A...)>;
    auto [it, added] = adapters_.insert_or_assign(std::type_index(typeid(F)), Adapter{[](const LuaFunction& f) {
                                                    return Delegate::Of<F>(IsStdFunction<F>::Adapt(f));
                                                  }});
    if (added) order_.push_back(ScriptTypeName::Of<F>());
    (void)it;
  }

  template <class Target, class R, class... A>
  static Target PassThrough(const Delegate& held, std::function<R(A...)>*) {
    return Target([held](A... args) -> R { return held.As<std::function<R(A...)>>()(std::forward<A>(args)...); });
  }

  struct Adapter {
    std::function<Delegate(const LuaFunction&)> make;
  };
  struct Converter {
    std::string target;
    std::type_index source;
    std::string sourceShape;
    std::function<std::any(const Delegate&)> convert;
  };
  std::unordered_map<std::type_index, Adapter> adapters_;
  std::unordered_map<std::type_index, Converter> converters_;
  std::vector<std::string> order_;
};

// Reads a Lua function (or nil) as a callback of type F through the domain's registry.
// Converter targets declare themselves with:
//   template <> struct ScriptValue<MyCallback> : ScriptCallbackValue<MyCallback> {};
template <class F>
struct ScriptCallbackValue {
  static F Read(lua_State* L, int index) { return ScriptDomain::From(L).Delegates().Make<F>(LuaFunction(L, index)); }
};

template <class R, class... A>
struct ScriptValue<std::function<R(A...)>> : ScriptCallbackValue<std::function<R(A...)>> {};

}  // namespace Engine
