/*
 * Owns one Lua state from creation to close, and loads and runs source text in it. LoadImage and
 * Run share a path: remember the stack height, push the message handler, compile with LoadText,
 * call through CallChunk under the time budget, take the result and restore the height. Types
 * returned by images collect in one registry table, which GetType and TypeNames read. A null
 * life_->state marks the domain closed, and the domain constructed last is the current one.
 */
#include "engine/script/ScriptDomain.h"

#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/script/BindingRegistry.h"
#include "engine/script/DelegateRegistry.h"
#include "engine/script/EngineBindings.h"
#include "engine/script/InvocationContext.h"
#include "engine/script/LuaValue.h"
#include "engine/script/NativeFunction.h"
#include "engine/script/SceneBindings.h"
#include "engine/script/ScriptError.h"
#include "engine/script/ScriptSandbox.h"
#include "engine/script/ScriptType.h"

namespace Engine {

namespace {
// The pointer does not own the domain: a reset merely forgets it and closes nothing.
ScriptDomain*& CurrentDomain() {
  static ScriptDomain* current = nullptr;
  static bool registered = ResetRegistry::Add("ScriptDomain", [] { CurrentDomain() = nullptr; });
  (void)registered;
  return current;
}

// An error outside any protected call cannot be recovered from; say what it was before Lua aborts.
int Panic(lua_State* L) {
  // Null when the error value is neither a string nor a number, for example a table.
  const char* message = lua_tostring(L, -1);
  Log::ErrorFormat("unprotected Lua error: {0}", message ? message : "(not a string)");
  return 0;
}

// For calls that cannot go on without a state. GetType and TypeNames test the state themselves and
// return empty results instead.
lua_State* RequireOpen(const ScriptDomain& domain) {
  if (!domain.IsOpen()) throw ScriptError("the script domain is closed");
  return domain.State();
}

// Runs the chunk on top (above the message handler at base + 1) for one result.
void CallChunk(lua_State* L, int base) {
  int status;
  {
    // The inner block ends the budget entry as soon as the call returns, so turning an error into
    // an exception is not part of the timed call.
    ScriptBudget::Entry entry(ScriptDomain::From(L).Budget(), L);
    status = lua_pcall(L, 0, 1, base + 1);
  }
  if (status != LUA_OK) {
    try {
      InvocationContext::ThrowError(L, LUA_ERRRUN);
    } catch (...) {
      // The error value lies on the stack until ThrowError has read it, so the stack is restored
      // only after that, with the handler dropped too.
      lua_settop(L, base);
      throw;
    }
  }
}
}  // namespace

ScriptDomain::ScriptDomain() : budget_(std::make_unique<ScriptBudget>()), life_(std::make_shared<ScriptLife>()) {
  const ScriptBudget::Limits& limits = ScriptBudget::Defaults();
  // Set before lua_newstate, so the memory taken by creating the state already counts against the
  // cap.
  budget_->SetMemoryLimit(limits.memoryBytes);
  lua_State* L = lua_newstate(ScriptBudget::Allocate, budget_.get());
  if (!L) throw ScriptError("cannot create a Lua state: not enough memory");
  life_->state = L;
  life_->budget = budget_.get();
  lua_atpanic(L, Panic);
  *static_cast<ScriptDomain**>(lua_getextraspace(L)) = this;
  // Stays at the bottom of the stack, so a call from C++ does not push its own.
  lua_pushcfunction(L, InvocationContext::MessageHandler);  // [handler]
  budget_->SetTimeLimit(limits.timeSeconds);
  try {
    ScriptSandbox::Open(L);
    lua_newtable(L);
    // luaL_ref pops the table, so the handler is still the only value on the stack when the
    // handles are pushed above it. Both stay there, which is why later methods return to a saved
    // height and not to 0.
    typesRef_ = luaL_ref(L, LUA_REGISTRYINDEX);
    bindings_ = std::make_unique<BindingRegistry>(L);
    // Above it the handles of engine objects, so a push from C++ finds one in one lookup.
    lua_rawgeti(L, LUA_REGISTRYINDEX, bindings_->HandlesRef());  // [handler, handles]
    delegates_ = std::make_unique<DelegateRegistry>();
    // The callback without arguments is always there.
    delegates_->AddMethodAdapter<>();
    EngineBindings::Install(*this);
    SceneBindings::Install(*this);
  } catch (...) {
    // A constructor that throws gets no destructor call, so the state is closed by hand here.
    Close();
    throw;
  }
  // Set last, so a construction that fails leaves the previous current domain in place.
  CurrentDomain() = this;
}

ScriptDomain::~ScriptDomain() {
  try {
    Close();
  } catch (const ScriptError& e) {
    // Destroyed from inside its own script call: the state cannot go under the running call,
    // and keeps its allocator.
    life_->state = nullptr;
    (void)budget_.release();
    Log::Error(e.what());
  }
}

ScriptDomain* ScriptDomain::Current() { return CurrentDomain(); }

// Asks the Lua thread that is running, which may be a coroutine, so the line named is the one
// being executed there. The text is empty with no domain, a closed one or no call in progress.
std::string ScriptDomain::CurrentLocation() {
  ScriptDomain* domain = Current();
  lua_State* running = domain && domain->IsOpen() ? domain->budget_->Running() : nullptr;
  return running ? NativeFunction::Where(running) : std::string();
}

void ScriptDomain::Close() {
  lua_State* L = life_->state;
  if (!L) return;
  lua_Debug running;
  // Level 0 exists only while some function is active on the main thread. Throwing before any
  // change leaves the domain open and usable.
  if (lua_getstack(L, 0, &running)) throw ScriptError("cannot close the script domain from inside a script call");
  // Held values see the domain gone before the state goes, so none of them touches it.
  life_->state = nullptr;
  // Finalizers run in here, and the blocks are freed through budget_, which therefore must still
  // exist.
  lua_close(L);
  // A domain created later may have become current and keeps its place.
  if (CurrentDomain() == this) CurrentDomain() = nullptr;
}

// On success the compiled chunk is left on top of the stack, not yet run; on failure nothing is
// left and ScriptError is thrown.
void ScriptDomain::LoadText(std::string_view bytes, std::string_view name) {
  lua_State* L = State();
  // The size test keeps memcmp within short input. The "t" mode below refuses binary chunks as
  // well, but this gives a message that says what is wrong.
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), LUA_SIGNATURE, 4) == 0) {
    throw ScriptError("code image '" + std::string(name) +
                      "' is a precompiled Lua chunk; only Lua source text is loaded");
  }
  // luaL_loadbufferx does not skip a UTF-8 byte order mark. Input shorter than three bytes just
  // compares unequal.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  // The leading "=" makes Lua show the name as it is: "main:3:" rather than [string "main"]:3:.
  std::string chunkName = "=" + std::string(name);
  if (luaL_loadbufferx(L, bytes.data(), bytes.size(), chunkName.c_str(), "t") != LUA_OK) {
    const char* text = lua_tostring(L, -1);
    // Copied before the pop, after which Lua may collect the string that text points into.
    std::string message = text ? text : "cannot load '" + std::string(name) + "'";
    lua_pop(L, 1);
    throw ScriptError::FromScript(message, {}, {});
  }
}

void ScriptDomain::LoadImage(std::string_view bytes, std::string_view name) {
  lua_State* L = RequireOpen(*this);
  std::string imageName(name);
  int base = lua_gettop(L);
  lua_checkstack(L, 8);
  lua_pushcfunction(L, InvocationContext::MessageHandler);
  try {
    LoadText(bytes, name);
  } catch (...) {
    lua_settop(L, base);
    throw;
  }
  CallChunk(L, base);
  int types = lua_gettop(L);
  if (lua_type(L, types) != LUA_TTABLE) {
    std::string got = luaL_typename(L, types);
    lua_settop(L, base);
    throw ScriptError("code image '" + imageName + "' did not return a table of types (it returned " + got + ")");
  }
  // Check every entry before taking any, so a bad image adds nothing.
  lua_pushnil(L);
  while (lua_next(L, types)) {
    if (lua_type(L, -2) != LUA_TSTRING || lua_type(L, -1) != LUA_TTABLE) {
      // lua_tostring is applied to string keys alone, as it would convert a number key in place
      // and confuse lua_next. An image returning { {} } is refused with "type a number key must be
      // a class table (got table)".
      std::string key = lua_type(L, -2) == LUA_TSTRING ? "'" + std::string(lua_tostring(L, -2)) + "'"
                                                       : std::string("a ") + luaL_typename(L, -2) + " key";
      std::string got = luaL_typename(L, -1);
      lua_settop(L, base);
      throw ScriptError("code image '" + imageName + "': type " + key + " must be a class table (got " + got + ")");
    }
    // Drops the value and keeps the key, from which lua_next continues.
    lua_pop(L, 1);
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, typesRef_);
  lua_pushnil(L);
  while (lua_next(L, types)) {
    // The stack goes from [key, value] to [key, value, key] and, after the insert, to [key, key,
    // value]. rawset takes the upper two and leaves a key for lua_next. A name that is already
    // present is replaced by the later image's table.
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, types + 1);
  }
  lua_settop(L, base);
}

ScriptType ScriptDomain::GetType(std::string_view fullName) const {
  lua_State* L = State();
  if (!L) return {};
  lua_rawgeti(L, LUA_REGISTRYINDEX, typesRef_);
  lua_pushlstring(L, fullName.data(), fullName.size());
  ScriptType type;
  // rawget replaces the name with what it found, so two values are popped whether or not it is a
  // table. An unknown name leaves the returned type empty.
  if (lua_rawget(L, -2) == LUA_TTABLE) type = ScriptType(std::string(fullName), LuaValue(L, -1));
  lua_pop(L, 2);
  return type;
}

std::vector<std::string> ScriptDomain::TypeNames() const {
  std::vector<std::string> names;
  lua_State* L = State();
  if (!L) return names;
  lua_rawgeti(L, LUA_REGISTRYINDEX, typesRef_);
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    // LoadImage admits string keys only, so this neither returns null nor alters a key during the
    // walk. The names come in no particular order.
    names.emplace_back(lua_tostring(L, -2));
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return names;
}

LuaValue ScriptDomain::Run(std::string_view code, std::string_view chunkName) {
  lua_State* L = RequireOpen(*this);
  int base = lua_gettop(L);
  lua_checkstack(L, 8);
  lua_pushcfunction(L, InvocationContext::MessageHandler);
  try {
    LoadText(code, chunkName);
  } catch (...) {
    lua_settop(L, base);
    throw;
  }
  CallChunk(L, base);
  // Taken while the result is still on the stack. A chunk that returns nothing yields nil, since
  // CallChunk asks for exactly one result.
  LuaValue result(L, -1);
  lua_settop(L, base);
  return result;
}

}  // namespace Engine
