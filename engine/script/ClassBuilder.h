/*
 * Turns C++ member pointers and callables into functions a script can call, recording most of them
 * as MemberDoc entries for the API reference. A builder declares a class in the domain's registry
 * or reopens one; each chained call then wraps its callable through NativeCall, hands it to the
 * registry and returns the builder. The stored lambdas capture member pointers and variables, not
 * the builder, so a temporary builder is enough. Order matters: a base is bound before its derived
 * classes, and Base comes before Fields, which reads the bases' entries. Events reach the script
 * as small proxy tables whose Add and Remove lead back to the C++ event.
 */
#pragma once

#include <lua.hpp>

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/DrawChanges.h"
#include "engine/core/Event.h"
#include "engine/core/HeldBytes.h"
#include "engine/core/MemoryCharge.h"
#include "engine/core/Object.h"
#include "engine/scene/Component.h"
#include "engine/script/BindingRegistry.h"
#include "engine/script/DelegateRegistry.h"
#include "engine/script/LuaFunction.h"
#include "engine/script/NativeCall.h"
#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptError.h"

namespace Engine {

// Declares the members of a C++ class that the script may use:
//
//   ClassBuilder<Mover>(domain, "Game.Mover")
//       .Base<Component>()
//       .Fields()                                    // every field of Mover::Fields
//       .Method("MoveTo", &Mover::MoveTo)
//       .Property("distance", &Mover::GetDistance)
//       .Event("onArrived", &Mover::onArrived)       // mover.onArrived:Add(f) / :Remove(f)
//       .StaticMethod("Count", &Mover::Count);
//
// Engine object classes start with Engine.Object as their base; other classes are values
// copied into their userdata, built through constructors ("Engine.Vector2.new(1, 2)" or
// "Engine.Vector2(1, 2)").
template <class T>
class ClassBuilder {
 public:
  // Splits the whole builder: true means scripts hold handles to T, false means the userdata
  // contains a T of its own.
  static constexpr bool isObject = std::is_base_of_v<Object, T>;

  ClassBuilder(ScriptDomain& domain, std::string name) : registry_(domain.Bindings()) {
    lua_CFunction destroy = nullptr;
    // A trivially destructible value needs no __gc, so destroy stays null and Lua just frees the
    // block.
    if constexpr (!isObject && !std::is_trivially_destructible_v<T>) destroy = &DestroyValue;
    bool (*isInstance)(Object*) = nullptr;
    // Captures nothing, so it converts to the plain function pointer that AddClass takes.
    if constexpr (isObject) isInstance = [](Object* o) { return dynamic_cast<T*>(o) != nullptr; };
    binding_ = &registry_.AddClass(std::move(name), typeid(T), isObject, isInstance, destroy);
    // Object is left out because it would become its own base. Any other object class starts on
    // Object if that is bound already; a later Base call sets a nearer one.
    if constexpr (isObject && !std::is_same_v<T, Object>) {
      if (const ClassBinding* object = registry_.Find(typeid(Object))) registry_.SetBase(*binding_, *object);
    }
    // Types without an == operator get no __eq, and Lua then compares their userdata by identity.
    if constexpr (!isObject && std::equality_comparable<T>) AddValueEquality();
  }

  // Reopens the binding of T to add members.
  explicit ClassBuilder(ScriptDomain& domain) : registry_(domain.Bindings()) {
    // Looks in this domain's registry, so a class bound in another domain still has to be declared
    // here first.
    binding_ = registry_.Find(typeid(T));
    if (!binding_) throw ScriptError(ScriptTypeName::Demangle(typeid(T)) + " is not bound");
  }

  const ClassBinding& Binding() const { return *binding_; }

  // Replaces the default base with B. Call it before Fields, which skips names by walking the base
  // chain as it stands at that moment.
  template <class B>
  ClassBuilder& Base() {
    static_assert(isObject && std::is_base_of_v<B, T> && !std::is_same_v<B, T>,
                  "an engine object class bases on one of its bases");
    const ClassBinding* base = registry_.Find(typeid(B));
    // The link needs B's finished binding, so a wrong order of declarations stops here with both
    // names in the message.
    if (!base) throw ScriptError("bind " + ScriptTypeName::Demangle(typeid(B)) + " before " + binding_->name);
    registry_.SetBase(*binding_, *base);
    return *this;
  }

  // A member function pointer, or a callable taking the receiver first. Methods of the same
  // name with different argument counts are overloads.
  template <class F>
  ClassBuilder& Method(const std::string& name, F method) {
    // A callable lists its receiver as first parameter, which is dropped from the description:
    // void(Mover&, float) is recorded with one parameter, float. A member function pointer keeps
    // all of its parameters.
    Describe(MemberDoc::Kind::Method, name, Signature<F>(!NativeCall::Traits<F>::isMember));
    registry_.AddFunction(*binding_, MemberTable::Members, name, NativeFunction::Kind::Method,
                          NativeCall::MethodArity<F>(), NativeCall::Method<T>(std::move(method)));
    return *this;
  }

  // Read-only property: a const member function, or a callable taking the receiver.
  template <class G>
  ClassBuilder& Property(const std::string& name, G getter) {
    // Just the result type is recorded, so it does not matter that the receiver is still among the
    // parameters.
    DescribeValue(MemberDoc::Kind::Property, name, Signature<G>(false).result);
    registry_.SetAccessor(*binding_, MemberTable::Getters, name, NativeFunction::Kind::Getter,
                          NativeCall::Method<T>(std::move(getter)));
    return *this;
  }
  template <class G, class S>
  ClassBuilder& Property(const std::string& name, G getter, S setter) {
    // The getter goes first because it creates the entry, or resets an existing one to read-only;
    // writable can be set only after that.
    Property(name, std::move(getter));
    FindDoc(MemberDoc::Kind::Property, name).writable = true;
    registry_.SetAccessor(*binding_, MemberTable::Setters, name, NativeFunction::Kind::Setter,
                          NativeCall::Method<T>(std::move(setter)));
    return *this;
  }

  // C may be a base of T, so an inherited data member can be bound on the derived class.
  template <class C, class M>
  ClassBuilder& Field(const std::string& name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>, "the field belongs to another class");
    if constexpr (isObject && HeldBytes<M>::holdsHeap) {
      // What the script stores counts against its cap for as long as the object keeps it.
      Property(
          name, [member](const T& self) -> const M& { return self.*member; },
          [member, what = "the field '" + name + "'"](T& self, const M& value) {
            // The charge comes before the assignment for two reasons: the old size must be read
            // while the old value is still there, and if the charge throws, the field keeps that
            // value.
            self.ChargeHeld(HeldBytes<M>::Of(self.*member), HeldBytes<M>::Of(value), what.c_str());
            self.*member = value;
            Written(self);
          });
    } else {
      Property(
          name, [member](const T& self) -> const M& { return self.*member; },
          [member](T& self, const M& value) {
            self.*member = value;
            Written(self);
          });
    }
    // Property recorded the entry as a Property. Relabelling it does not hide it from later
    // lookups, since SameValueKind treats both kinds as one.
    FindDoc(MemberDoc::Kind::Property, name).kind = MemberDoc::Kind::Field;
    return *this;
  }

  // Binds every field that T declares once with
  //   template <class V> static void Fields(V& v) { v("speed", &Mover::speed); ... }
  // A field of the same name that a bound base already serves stays the base's member (its
  // setter may do more than store the value).
  ClassBuilder& Fields() {
    // T::Fields calls the visitor once per field it declares, and the visitor decides whether to
    // bind it.
    FieldVisitor visitor{*this};
    T::Fields(visitor);
    return *this;
  }

  // Reading the event runs a getter that builds a new proxy around the receiver. Add and Remove
  // live in one metatable per declared event and get the owner back from the proxy.
  template <class C, class... A>
  ClassBuilder& Event(const std::string& name, Engine::Event<A...> C::*member) {
    static_assert(std::is_base_of_v<C, T>, "the event belongs to another class");
    binding_->docs.push_back({MemberDoc::Kind::Event, name, {TypeOf<A>()...}, {}, false});
    AddEventShape<A...>(name);
    int meta = registry_.AddEventMeta(
        name, [member](lua_State* L) { return AddToEvent<A...>(L, ProxyOwner(L).*member); },
        [member](lua_State* L) { return RemoveFromEvent(L, ProxyOwner(L).*member); });
    registry_.SetAccessor(*binding_, MemberTable::Getters, name, NativeFunction::Kind::Getter, [meta](lua_State* L) {
      // The result is unused; a receiver that Self rejects fails here, at the read, instead of
      // later in Add or Remove.
      NativeCall::Self<T>(L, 1);
      PushProxy(L, meta, 1);
      return 1;
    });
    return *this;
  }

  // Value classes: a constructor from these argument types.
  template <class... A>
  ClassBuilder& Constructor() {
    static_assert(!isObject, "engine objects are made by factories: Constructor(factory)");
    // Wrapping the constructor in a lambda lets the factory overload deduce arity and description:
    // Constructor<float, float>() is bound as a function of two floats returning T.
    return Constructor([](A... args) { return T(std::forward<A>(args)...); });
  }
  // Any callable returning the new value or object, as T.new(...) and T(...). Derived
  // classes do not inherit it.
  template <class F>
  ClassBuilder& Constructor(F factory) {
    // Factories share the name "new", so those with different argument counts become overloads,
    // each with its own entry.
    Describe(MemberDoc::Kind::Constructor, "new", Signature<F>(false));
    registry_.AddFunction(*binding_, MemberTable::Constructors, "new", NativeFunction::Kind::Function,
                          NativeCall::FunctionArity<F>(), NativeCall::Function(std::move(factory)));
    return *this;
  }

  template <class F>
  ClassBuilder& StaticMethod(const std::string& name, F function) {
    // There is no receiver, so the description keeps the full parameter list.
    Describe(MemberDoc::Kind::Function, name, Signature<F>(false));
    registry_.AddFunction(*binding_, MemberTable::Statics, name, NativeFunction::Kind::Function,
                          NativeCall::FunctionArity<F>(), NativeCall::Function(std::move(function)));
    return *this;
  }
  template <class G>
  ClassBuilder& StaticProperty(const std::string& name, G getter) {
    DescribeValue(MemberDoc::Kind::Setting, name, Signature<G>(false).result);
    registry_.SetAccessor(*binding_, MemberTable::StaticGetters, name, NativeFunction::Kind::Getter,
                          NativeCall::Function(std::move(getter)));
    return *this;
  }
  template <class G, class S>
  ClassBuilder& StaticProperty(const std::string& name, G getter, S setter) {
    // As with instance properties, the getter must create the entry before it can be marked
    // writable.
    StaticProperty(name, std::move(getter));
    FindDoc(MemberDoc::Kind::Setting, name).writable = true;
    registry_.SetAccessor(*binding_, MemberTable::StaticSetters, name, NativeFunction::Kind::Setter,
                          NativeCall::Function(std::move(setter), 2));
    return *this;
  }
  // The setter and getter keep the raw pointer, so the variable must outlive the domain's
  // bindings.
  template <class M>
  ClassBuilder& StaticField(const std::string& name, M* variable) {
    if constexpr (HeldBytes<M>::holdsHeap) {
      // One value for the whole run: what the script stored counts until it stores another or
      // the domain (which holds this setter) goes.
      auto charge = std::make_shared<MemoryCharge>();
      return StaticProperty(
          name, [variable]() -> const M& { return *variable; },
          [variable, charge, what = "the setting '" + name + "'"](const M& value) {
            // The old size comes from the charge, not from the variable: if the engine put 500
            // bytes there and the script stores 200, those 500 were never charged and must not be
            // given back. Charging first leaves the setting unchanged if it throws.
            charge->Change(charge->Bytes(), HeldBytes<M>::Of(value), what.c_str());
            *variable = value;
          });
    } else {
      return StaticProperty(
          name, [variable]() -> const M& { return *variable; }, [variable](const M& value) { *variable = value; });
    }
  }
  // Like Event, but Add and Remove capture the event's address, so they need no owner and the
  // event must outlive the bindings.
  template <class... A>
  ClassBuilder& StaticEvent(const std::string& name, Engine::Event<A...>* event) {
    binding_->docs.push_back({MemberDoc::Kind::ClassEvent, name, {TypeOf<A>()...}, {}, false});
    AddEventShape<A...>(name);
    int meta = registry_.AddEventMeta(
        name, [event](lua_State* L) { return AddToEvent<A...>(L, *event); },
        [event](lua_State* L) { return RemoveFromEvent(L, *event); });
    registry_.SetAccessor(*binding_, MemberTable::StaticGetters, name, NativeFunction::Kind::Getter,
                          [meta](lua_State* L) {
                            // Owner 0 is not a valid stack index and stands for none, so the proxy
                            // table stays empty.
                            PushProxy(L, meta, 0);
                            return 1;
                          });
    return *this;
  }

  // A metamethod of the userdata ("__add", "__eq", "__tostring", ...): a plain callable.
  template <class F>
  ClassBuilder& Meta(const std::string& name, F function) {
    // Nothing is added to docs, so metamethods do not show up among the described members.
    // Operands are ordinary arguments: an "__add" callable takes both.
    registry_.AddFunction(*binding_, MemberTable::Meta, name, NativeFunction::Kind::Function,
                          NativeCall::FunctionArity<F>(), NativeCall::Function(std::move(function)));
    return *this;
  }

 private:
  struct SignatureDoc {
    std::vector<ScriptTypeRef> params;
    ScriptTypeRef result;
  };
  // Unwraps Ref<U> to U, so a description carries the type index under which the class itself is
  // bound.
  template <class U>
  struct RefTarget {
    using Type = U;
  };
  template <class U>
  struct RefTarget<Ref<U>> {
    using Type = U;
  };
  // Marks the wrappers whose readable name is built from their element's name. The empty kind of
  // shared_ptr means the element's name stands alone.
  template <class U>
  struct Container : std::false_type {};
  template <class U, class Al>
  struct Container<std::vector<U, Al>> : std::true_type {
    using Element = U;
    static constexpr const char* kind = "list";
  };
  template <class U>
  struct Container<std::optional<U>> : std::true_type {
    using Element = U;
    static constexpr const char* kind = "optional";
  };
  template <class U>
  struct Container<std::shared_ptr<U>> : std::true_type {
    using Element = U;
    static constexpr const char* kind = "";
  };
  // "list<string>" rather than the C++ spelling of a container; bytes stay bytes.
  template <class A>
  static std::string ReadableName() {
    using U = std::remove_cvref_t<A>;
    // Recurses through nested containers: a vector of optional<string> becomes
    // "list<optional<...>>" around the name of string. A vector of uint8_t takes the other branch
    // and is named as a whole.
    if constexpr (Container<U>::value && !std::is_same_v<U, std::vector<uint8_t>>) {
      std::string inner = ReadableName<typename Container<U>::Element>();
      return *Container<U>::kind ? std::string(Container<U>::kind) + "<" + inner + ">" : inner;
    } else {
      return ScriptTypeName::Of<A>();
    }
  }
  template <class A>
  static ScriptTypeRef TypeOf() {
    using U = std::remove_cvref_t<std::remove_pointer_t<std::remove_cvref_t<A>>>;
    // The index drops references, const, one pointer level and Ref, so const View* and Ref<View>
    // both give View. Lists, optionals and shared pointers are not unwrapped here; just their name
    // shows the element.
    return {typeid(typename RefTarget<U>::Type), ReadableName<A>()};
  }
  // The function pointer serves to deduce R and A; it is null and must not be called.
  template <class R, class... A>
  static SignatureDoc SignatureOf(R (*)(A...), bool skipReceiver) {
    SignatureDoc doc{{TypeOf<A>()...}, TypeOf<R>()};
    if (skipReceiver && !doc.params.empty()) doc.params.erase(doc.params.begin());
    return doc;
  }
  template <class F>
  static SignatureDoc Signature(bool skipReceiver) {
    return SignatureOf(static_cast<typename NativeCall::Traits<F>::Signature*>(nullptr), skipReceiver);
  }
  // Appends without looking for the name, which is how each overload keeps an entry of its own.
  void Describe(MemberDoc::Kind kind, const std::string& name, SignatureDoc signature) {
    binding_->docs.push_back({kind, name, std::move(signature.params), std::move(signature.result), false});
  }
  // Property and Field share one set of names, while a Setting is separate, so a class may have an
  // instance property and a class-wide setting of the same name.
  static bool SameValueKind(MemberDoc::Kind a, MemberDoc::Kind b) {
    auto instance = [](MemberDoc::Kind k) { return k == MemberDoc::Kind::Property || k == MemberDoc::Kind::Field; };
    return a == b || (instance(a) && instance(b));
  }
  // The pointer goes into the docs vector, so it must not be kept across a later push_back.
  MemberDoc* FindValueDoc(MemberDoc::Kind kind, const std::string& name) {
    for (auto& doc : binding_->docs)
      if (SameValueKind(doc.kind, kind) && doc.name == name) return &doc;
    return nullptr;
  }
  // The entry must exist, as the result is dereferenced unchecked; callers run DescribeValue for
  // that name first.
  MemberDoc& FindDoc(MemberDoc::Kind kind, const std::string& name) { return *FindValueDoc(kind, name); }
  // A property is described once: a later getter of the same name replaces the entry.
  void DescribeValue(MemberDoc::Kind kind, const std::string& name, ScriptTypeRef type) {
    // Overwriting in place keeps the entry's position in the binding order and clears writable
    // until a setter is bound again.
    if (MemberDoc* doc = FindValueDoc(kind, name)) {
      *doc = {kind, name, {}, std::move(type), false};
      return;
    }
    binding_->docs.push_back({kind, name, {}, std::move(type), false});
  }

  // A field written straight into the members: a component hears of it, as from a document;
  // for anything else, whatever is drawn may have changed.
  static void Written(T& self) {
    if constexpr (std::is_base_of_v<Component, T>)
      self.OnFieldsWritten();
    else
      DrawChanges::Note();
  }

  struct FieldVisitor {
    ClassBuilder& builder;
    template <class N, class C, class M>
    void operator()(N&& name, M C::*member) {
      std::string field(std::forward<N>(name));
      // A skipped name gets neither accessor nor entry here; lookups reach the base's member.
      if (!builder.BaseServes(field)) builder.Field(field, member);
    }
  };
  // Starts at the base, not at T, so a name T has already bound is bound again. Methods and events
  // of that name do not count, and only what the bases have bound so far is seen.
  bool BaseServes(const std::string& name) const {
    for (const ClassBinding* base = binding_->base; base; base = base->base)
      for (const MemberDoc& doc : base->docs)
        if (SameValueKind(doc.kind, MemberDoc::Kind::Field) && doc.name == name) return true;
    return false;
  }

  // Ends the T inside the userdata without freeing its memory, which belongs to Lua.
  static int DestroyValue(lua_State* L) {
    static_cast<T*>(lua_touserdata(L, 1))->~T();
    return 0;
  }

  void AddValueEquality() {
    // Values of another class are simply unequal.
    registry_.AddFunction(*binding_, MemberTable::Meta, "__eq", NativeFunction::Kind::Function, 2, [](lua_State* L) {
      const ClassBinding* a = BindingRegistry::BindingAt(L, 1);
      const ClassBinding* b = BindingRegistry::BindingAt(L, 2);
      // Lua calls __eq when either operand has one, so the other may be a different class. The &&
      // chain settles that both are T before the casts read them: a Vector2 against another class
      // gives false, not a misread.
      bool same = a && a == b && a->type == typeid(T) &&
                  *static_cast<T*>(lua_touserdata(L, 1)) == *static_cast<T*>(lua_touserdata(L, 2));
      lua_pushboolean(L, same);
      return 1;
    });
  }

  // An event proxy is a table holding the owner at [1] (nil for class-wide events).
  static void PushProxy(lua_State* L, int meta, int owner) {
    // owner is an absolute stack index; a negative one would point elsewhere once the new table is
    // pushed.
    lua_createtable(L, 1, 0);
    if (owner) {
      lua_pushvalue(L, owner);
      lua_rawseti(L, -2, 1);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, meta);
    lua_setmetatable(L, -2);
  }

  static T& ProxyOwner(lua_State* L) {
    // Writing mover.onArrived.Add(f) with a dot puts the function at index 1, and this check
    // reports it.
    if (lua_type(L, 1) != LUA_TTABLE) throw ScriptArgumentError(1, "event expected (call Add and Remove with ':')");
    lua_rawgeti(L, 1, 1);
    // The owner is resolved anew on each call, so a proxy the script kept does not bypass the
    // check on a destroyed object. The reference outlives the pop because the table at index 1
    // still holds the value, and the pop leaves the callback at index 2.
    T& owner = NativeCall::Self<T>(L, lua_gettop(L));
    lua_pop(L, 1);
    return owner;
  }

  template <class... A>
  void AddEventShape(const std::string& name) {
    using Shape = std::function<void(A...)>;
    // Stores the callback's type name with a check to run later against a DelegateRegistry, so
    // nothing is required of the delegates at binding time.
    binding_->eventShapes.push_back(
        {name, ScriptTypeName::Of<Shape>(), [](const DelegateRegistry& d) { return d.Has<Shape>(); }});
  }

  template <class... A>
  static int AddToEvent(lua_State* L, Engine::Event<A...>& event) {
    if (lua_type(L, 2) != LUA_TFUNCTION) {
      throw ScriptArgumentError(2, "function expected, got " + BindingRegistry::TypeNameAt(L, 2));
    }
    LuaFunction function(L, 2);
    std::function<void(A...)> callback;
    try {
      // Looks up how to wrap a Lua function as this exact callback type. A failure is rethrown as
      // an error on argument 2, so the script sees which argument was refused.
      callback = ScriptDomain::From(L).Delegates().Make<std::function<void(A...)>>(function);
    } catch (const ScriptError& e) {
      throw ScriptArgumentError(2, e.what());
    }
    // std::function objects cannot be compared, so the Lua function's identity is stored beside
    // the callback as the key for removal.
    event.Add(std::move(callback), function.Identity());
    return 0;
  }

  template <class E>
  static int RemoveFromEvent(lua_State* L, E& event) {
    if (lua_type(L, 2) != LUA_TFUNCTION) {
      throw ScriptArgumentError(2, "function expected, got " + BindingRegistry::TypeNameAt(L, 2));
    }
    // Matches by the function object's address, so the script must pass the very function it
    // added; an equal-looking closure created separately is a different key.
    event.Remove(lua_topointer(L, 2));
    return 0;
  }

  BindingRegistry& registry_;
  // Points at a ClassBinding the registry owns through a unique_ptr, so its address stays the same
  // while further classes are added.
  ClassBinding* binding_ = nullptr;
};

}  // namespace Engine
