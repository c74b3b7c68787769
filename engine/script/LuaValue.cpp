/*
 * Holds Lua values through registry references shared between copies, and checks the domain's
 * state before reading or releasing one.
 */
#include "engine/script/LuaValue.h"

namespace Engine {

LuaValue::LuaValue(lua_State* L, int index) {
  if (lua_isnoneornil(L, index)) return;
  auto slot = std::make_shared<Slot>();
  slot->life = ScriptDomain::From(L).Life();
  lua_pushvalue(L, index);
  slot->ref = luaL_ref(L, LUA_REGISTRYINDEX);
  slot_ = std::move(slot);
}

LuaValue::Slot::~Slot() {
  // The slot shares the life record, so one dropped after the domain closes finds a null state and
  // skips the release.
  if (life && life->state) luaL_unref(life->state, LUA_REGISTRYINDEX, ref);
}

int LuaValue::Type() const {
  lua_State* L = State();
  if (!L) return LUA_TNIL;
  int type = lua_rawgeti(L, LUA_REGISTRYINDEX, slot_->ref);
  lua_pop(L, 1);
  return type;
}

bool operator==(const LuaValue& a, const LuaValue& b) {
  if (a.slot_ == b.slot_) return true;
  lua_State* L = a.State() ? a.State() : b.State();
  if (!L) return a.IsNone() == b.IsNone();
  a.Push(L);
  b.Push(L);
  bool same = lua_rawequal(L, -1, -2);
  lua_pop(L, 2);
  return same;
}

}  // namespace Engine
