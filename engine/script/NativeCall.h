#pragma once

#include <lua.hpp>

#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/core/Object.h"
#include "engine/script/NativeFunction.h"
#include "engine/script/ScriptValue.h"

namespace Engine {

// Turns C++ callables into NativeFunction bodies: arguments are read with ScriptValue, the
// result is pushed the same way.
class NativeCall {
 public:
  // The plain signature R(A...) of a function pointer, member function pointer or functor.
  template <class F, class = void>
  struct Traits;

  template <class F>
  struct Traits<F, std::void_t<decltype(&F::operator())>> : Traits<decltype(&F::operator())> {
    static constexpr bool isMember = false;
  };
  template <class R, class... A>
  struct Traits<R (*)(A...)> {
    using Signature = R(A...);
    static constexpr bool isMember = false;
  };
  template <class R, class... A>
  struct Traits<R (*)(A...) noexcept> : Traits<R (*)(A...)> {};
  template <class R, class C, class... A>
  struct Traits<R (C::*)(A...)> {
    using Signature = R(A...);
    using Class = C;
    static constexpr bool isMember = true;
  };
  template <class R, class C, class... A>
  struct Traits<R (C::*)(A...) const> : Traits<R (C::*)(A...)> {};
  template <class R, class C, class... A>
  struct Traits<R (C::*)(A...) noexcept> : Traits<R (C::*)(A...)> {};
  template <class R, class C, class... A>
  struct Traits<R (C::*)(A...) const noexcept> : Traits<R (C::*)(A...)> {};

  // How one parameter is read and kept during the call. A reference to an engine object is
  // read as a pointer that must be live.
  template <class A>
  struct Arg {
    using Plain = std::remove_cvref_t<A>;
    static constexpr bool objectReference = std::is_reference_v<A> && std::is_base_of_v<Object, Plain>;
    using Stored = std::conditional_t<objectReference, Plain*, Plain>;

    static Stored Read(lua_State* L, int index) {
      try {
        if constexpr (objectReference) {
          Plain* object = ScriptValue<Plain*>::Read(L, index);
          if (!object) {
            throw ScriptTypeError(BindingRegistry::NameOf(L, typeid(Plain)) + " expected, got " +
                                  (lua_isnoneornil(L, index) ? BindingRegistry::TypeNameAt(L, index)
                                                             : "a destroyed " + BindingRegistry::TypeNameAt(L, index)));
          }
          return object;
        } else {
          return ScriptValue<Plain>::Read(L, index);
        }
      } catch (const ScriptArgumentError&) {
        throw;
      } catch (const ScriptError& e) {
        throw ScriptArgumentError(index, e.what());
      }
    }
    static A Pass(Stored& stored) {
      if constexpr (objectReference) {
        return *stored;
      } else if constexpr (std::is_lvalue_reference_v<A>) {
        return stored;
      } else {
        return std::move(stored);
      }
    }
  };

  // The receiver of a method: a live engine object or a bound value, by reference.
  template <class T>
  static T& Self(lua_State* L, int index) {
    if constexpr (std::is_base_of_v<Object, T>) {
      ObjectBox* box = BindingRegistry::ObjectAt(L, index);
      if (!box) {
        throw ScriptArgumentError(
            index, BindingRegistry::NameOf(L, typeid(T)) + " expected, got " + BindingRegistry::TypeNameAt(L, index));
      }
      Object* object = box->ref.Get();
      if (!object) throw ScriptError("attempt to use a destroyed " + BindingRegistry::TypeNameAt(L, index));
      T* typed = dynamic_cast<T*>(object);
      if (!typed) {
        throw ScriptArgumentError(
            index, BindingRegistry::NameOf(L, typeid(T)) + " expected, got " + BindingRegistry::TypeNameAt(L, index));
      }
      return *typed;
    } else {
      try {
        return *static_cast<T*>(BindingRegistry::ValueAt(L, index, typeid(T)));
      } catch (const ScriptTypeError& e) {
        throw ScriptArgumentError(index, e.what());
      }
    }
  }

  // Pushes a result; an engine object returned by reference crosses as a handle.
  template <class R, class V>
  static void PushResult(lua_State* L, V&& value) {
    using Plain = std::remove_cvref_t<R>;
    if constexpr (std::is_reference_v<R> && std::is_base_of_v<Object, Plain>) {
      ScriptValue<Plain*>::Push(L, &value);
    } else {
      ScriptValue<Plain>::Push(L, value);
    }
  }

  // A body for a callable taking the Lua arguments from `first` on.
  template <class R, class... A, class Call>
  static int Run(lua_State* L, int first, Call&& call) {
    return RunWith<R, A...>(L, first, std::forward<Call>(call), std::index_sequence_for<A...>{});
  }

  // Body of a free callable (functions, class-wide members) reading Lua arguments from first on.
  template <class F>
  static NativeFunction::Body Function(F f, int first = 1) {
    return FunctionBody(std::move(f), first, static_cast<typename Traits<F>::Signature*>(nullptr));
  }
  template <class F>
  static constexpr int FunctionArity() {
    return ArityOf(static_cast<typename Traits<F>::Signature*>(nullptr));
  }

  // Body of a method of T: a member function pointer, or a callable taking the receiver first.
  template <class T, class F>
  static NativeFunction::Body Method(F f) {
    if constexpr (Traits<F>::isMember) {
      return MemberBody<T>(f, static_cast<typename Traits<F>::Signature*>(nullptr));
    } else {
      return ReceiverFirstBody<T>(std::move(f), static_cast<typename Traits<F>::Signature*>(nullptr));
    }
  }
  // Lua arguments of a method, the receiver included.
  template <class F>
  static constexpr int MethodArity() {
    return ArityOf(static_cast<typename Traits<F>::Signature*>(nullptr)) + (Traits<F>::isMember ? 1 : 0);
  }

 private:
  template <class R, class... A>
  static constexpr int ArityOf(R (*)(A...)) {
    return static_cast<int>(sizeof...(A));
  }

  template <class R, class... A, class Call, size_t... I>
  static int RunWith(lua_State* L, int first, Call&& call, std::index_sequence<I...>) {
    // Braced initialisation reads the arguments left to right.
    std::tuple<typename Arg<A>::Stored...> args{Arg<A>::Read(L, first + static_cast<int>(I))...};
    (void)args;
    (void)first;
    if constexpr (std::is_void_v<R>) {
      call(Arg<A>::Pass(std::get<I>(args))...);
      return 0;
    } else {
      decltype(auto) result = call(Arg<A>::Pass(std::get<I>(args))...);
      PushResult<R>(L, result);
      return 1;
    }
  }

  template <class F, class R, class... A>
  static NativeFunction::Body FunctionBody(F f, int first, R (*)(A...)) {
    return [f = std::move(f), first](lua_State* L) -> int {
      return Run<R, A...>(L, first, [&](auto&&... a) -> decltype(auto) { return f(std::forward<decltype(a)>(a)...); });
    };
  }

  template <class T, class F, class R, class... A>
  static NativeFunction::Body MemberBody(F f, R (*)(A...)) {
    static_assert(std::is_base_of_v<typename Traits<F>::Class, T>, "the method belongs to another class");
    return [f](lua_State* L) -> int {
      T& self = Self<T>(L, 1);
      return Run<R, A...>(L, 2,
                          [&](auto&&... a) -> decltype(auto) { return (self.*f)(std::forward<decltype(a)>(a)...); });
    };
  }

  template <class T, class F, class R, class P, class... A>
  static NativeFunction::Body ReceiverFirstBody(F f, R (*)(P, A...)) {
    using Receiver = std::remove_cvref_t<std::remove_pointer_t<std::remove_cvref_t<P>>>;
    static_assert(std::is_base_of_v<Receiver, T>, "a method callable takes its receiver first");
    return [f = std::move(f)](lua_State* L) -> int {
      T& self = Self<T>(L, 1);
      return Run<R, A...>(L, 2, [&](auto&&... a) -> decltype(auto) {
        if constexpr (std::is_pointer_v<std::remove_cvref_t<P>>) {
          return f(&self, std::forward<decltype(a)>(a)...);
        } else {
          return f(self, std::forward<decltype(a)>(a)...);
        }
      });
    };
  }
};

}  // namespace Engine
