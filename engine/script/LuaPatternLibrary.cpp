#include "engine/script/LuaPatternLibrary.h"

#include <cstdint>
#include <cstring>

#include "engine/script/LuaPatternMatcher.h"

namespace Engine {

namespace {
// A start position argument as an offset: 1 is the first character, negative ones count from
// the end, and those before the start mean the start. May be past the end.
size_t StartOffset(lua_Integer position, size_t length) {
  if (position > 0) return static_cast<size_t>(position) - 1;
  if (position == 0 || position < -static_cast<lua_Integer>(length)) return 0;
  return length - static_cast<size_t>(-position);
}

// Whether the pattern has a character with a meaning: without one, find looks for it as text.
bool HasSpecials(const char* pattern, size_t size) {
  static constexpr char kSpecials[] = "^$*+?.([%-";
  for (size_t i = 0; i < size; ++i) {
    if (std::memchr(kSpecials, pattern[i], sizeof kSpecials - 1)) return true;
  }
  return false;
}

bool IsAnchored(const char* pattern, size_t size) { return size > 0 && pattern[0] == '^'; }

// find(s, pattern [, init [, plain]]) and match(s, pattern [, init]).
int FindOrMatch(lua_State* L, bool find) {
  size_t length = 0, patternSize = 0;
  const char* subject = luaL_checklstring(L, 1, &length);
  const char* pattern = luaL_checklstring(L, 2, &patternSize);
  size_t start = StartOffset(luaL_optinteger(L, 3, 1), length);
  if (start > length) {
    luaL_pushfail(L);
    return 1;
  }
  if (find && (lua_toboolean(L, 4) || !HasSpecials(pattern, patternSize))) {
    // memmem takes linear time, so a plain search needs no time check.
    const void* found = memmem(subject + start, length - start, pattern, patternSize);
    if (!found) {
      luaL_pushfail(L);
      return 1;
    }
    lua_Integer at = static_cast<const char*>(found) - subject;
    lua_pushinteger(L, at + 1);
    lua_pushinteger(L, at + static_cast<lua_Integer>(patternSize));
    return 2;
  }
  bool anchored = IsAnchored(pattern, patternSize);
  LuaPatternMatcher matcher(L, subject, length, pattern + anchored, patternSize - anchored);
  const char* at = subject + start;
  const char* subjectEnd = subject + length;
  do {
    const char* end = matcher.MatchAt(at);
    if (!end) continue;
    if (!find) return matcher.PushCaptures(at, end);
    lua_pushinteger(L, at - subject + 1);
    lua_pushinteger(L, end - subject);
    return 2 + matcher.PushCaptures(nullptr, nullptr);
  } while (at++ < subjectEnd && !anchored);
  luaL_pushfail(L);
  return 1;
}

int Find(lua_State* L) { return FindOrMatch(L, true); }
int Match(lua_State* L) { return FindOrMatch(L, false); }

// Where a gmatch iteration goes on; the subject and the pattern are the iterator's first two
// upvalues.
struct GMatchState {
  size_t next;
  size_t lastMatchEnd;  // kNoMatch before the first
};
constexpr size_t kNoMatch = SIZE_MAX;

// Upvalues: the subject, the pattern, the state. A '^' is an ordinary character here: an
// anchor would stop the iteration.
int GMatchNext(lua_State* L) {
  size_t length = 0, patternSize = 0;
  const char* subject = lua_tolstring(L, lua_upvalueindex(1), &length);
  const char* pattern = lua_tolstring(L, lua_upvalueindex(2), &patternSize);
  auto* state = static_cast<GMatchState*>(lua_touserdata(L, lua_upvalueindex(3)));
  LuaPatternMatcher matcher(L, subject, length, pattern, patternSize);
  for (size_t at = state->next; at <= length; ++at) {
    const char* end = matcher.MatchAt(subject + at);
    if (!end || static_cast<size_t>(end - subject) == state->lastMatchEnd) continue;
    state->next = state->lastMatchEnd = static_cast<size_t>(end - subject);
    return matcher.PushCaptures(subject + at, end);
  }
  return 0;
}

// gmatch(s, pattern [, init]) returns the iterator.
int GMatch(lua_State* L) {
  size_t length = 0;
  luaL_checklstring(L, 1, &length);
  luaL_checkstring(L, 2);
  size_t start = StartOffset(luaL_optinteger(L, 3, 1), length);
  lua_settop(L, 2);
  auto* state = static_cast<GMatchState*>(lua_newuserdatauv(L, sizeof(GMatchState), 0));
  // Past the end: no match at all, not even an empty one.
  state->next = start > length ? length + 1 : start;
  state->lastMatchEnd = kNoMatch;
  lua_pushcclosure(L, GMatchNext, 3);
  return 1;
}

// Adds the replacement text (argument 3) for the match from start to end, with %0 to %9 and %%.
void AddReplacementText(lua_State* L, LuaPatternMatcher& matcher, luaL_Buffer& buffer, const char* start,
                        const char* end) {
  size_t size = 0;
  const char* text = lua_tolstring(L, 3, &size);
  const char* textEnd = text + size;
  while (const void* found = std::memchr(text, '%', static_cast<size_t>(textEnd - text))) {
    const char* escape = static_cast<const char*>(found);
    luaL_addlstring(&buffer, text, static_cast<size_t>(escape - text));
    char next = escape + 1 < textEnd ? escape[1] : '\0';
    if (next == '%') {
      luaL_addchar(&buffer, '%');
    } else if (next == '0') {
      luaL_addlstring(&buffer, start, static_cast<size_t>(end - start));
    } else if (next >= '1' && next <= '9') {
      matcher.AddCapture(buffer, next - '1', start, end);
    } else {
      luaL_error(L, "invalid use of '%c' in replacement string", '%');
    }
    text = escape + 2;
  }
  luaL_addlstring(&buffer, text, static_cast<size_t>(textEnd - text));
}

// Adds what replaces the match from start to end; false when that is the match itself (the
// function or table gave false or nil).
bool AddReplacement(lua_State* L, LuaPatternMatcher& matcher, luaL_Buffer& buffer, const char* start, const char* end,
                    int replacementType) {
  if (replacementType == LUA_TFUNCTION) {
    lua_pushvalue(L, 3);
    int arguments = matcher.PushCaptures(start, end);
    lua_call(L, arguments, 1);  // [..., value]
  } else if (replacementType == LUA_TTABLE) {
    matcher.PushCapture(0, start, end);
    lua_gettable(L, 3);  // [..., value]
  } else {
    AddReplacementText(L, matcher, buffer, start, end);
    return true;
  }
  if (!lua_toboolean(L, -1)) {
    lua_pop(L, 1);
    luaL_addlstring(&buffer, start, static_cast<size_t>(end - start));
    return false;
  }
  if (!lua_isstring(L, -1)) luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
  luaL_addvalue(&buffer);
  return true;
}

// gsub(s, pattern, replacement [, n]) returns the new text and the number of matches.
int GSub(lua_State* L) {
  size_t length = 0, patternSize = 0;
  const char* subject = luaL_checklstring(L, 1, &length);
  const char* pattern = luaL_checklstring(L, 2, &patternSize);
  int replacementType = lua_type(L, 3);
  lua_Integer maxReplacements = luaL_optinteger(L, 4, static_cast<lua_Integer>(length) + 1);
  luaL_argexpected(L,
                   replacementType == LUA_TNUMBER || replacementType == LUA_TSTRING ||
                       replacementType == LUA_TFUNCTION || replacementType == LUA_TTABLE,
                   3, "string/function/table");
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  bool anchored = IsAnchored(pattern, patternSize);
  LuaPatternMatcher matcher(L, subject, length, pattern + anchored, patternSize - anchored);
  const char* at = subject;
  const char* subjectEnd = subject + length;
  // An empty match right where the last one ended is no new match.
  const char* lastMatchEnd = nullptr;
  lua_Integer count = 0;
  bool changed = false;
  while (count < maxReplacements) {
    const char* end = matcher.MatchAt(at);
    if (end && end != lastMatchEnd) {
      ++count;
      changed = AddReplacement(L, matcher, buffer, at, end, replacementType) || changed;
      at = lastMatchEnd = end;
    } else if (at < subjectEnd) {
      luaL_addchar(&buffer, *at++);
    } else {
      break;
    }
    if (anchored) break;
  }
  if (changed) {
    luaL_addlstring(&buffer, at, static_cast<size_t>(subjectEnd - at));
    luaL_pushresult(&buffer);
  } else {
    lua_pushvalue(L, 1);
  }
  lua_pushinteger(L, count);
  return 2;
}
}  // namespace

void LuaPatternLibrary::Install(lua_State* L) {
  const luaL_Reg functions[] = {
      {"find", Find}, {"match", Match}, {"gmatch", GMatch}, {"gsub", GSub}, {nullptr, nullptr}};
  luaL_setfuncs(L, functions, 0);
}

}  // namespace Engine
