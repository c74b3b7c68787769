/*
 * Tests the conversion between script values and JSON text in both directions. The writing cases
 * evaluate a Lua expression in a ScriptDomain and compare the resulting text, or the message of
 * the ScriptError; the reading cases pass the parsed value to a Lua function or write it out again
 * to see what arrived. The error cases also compare the height of the Lua stack before and after,
 * so a conversion that throws halfway must leave nothing behind. The last test sends JSON through
 * functions bound with ClassBuilder.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/script/ClassBuilder.h"
#include "engine/script/LuaValue.h"
#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptError.h"
#include "engine/script/ScriptJson.h"
#include "tests/engine/script/ScriptTestSupport.h"

using namespace Engine;
using Testing::Eval;

namespace {
// Run has returned before the writing starts, so the writer's errors carry no chunk name or line
// here.
std::string Stringify(ScriptDomain& domain, const std::string& expression) {
  return ScriptJson::Stringify(domain.Run("return " + expression, "data.lua"));
}
}  // namespace

TEST(ScriptJson, WritesScriptData) {
  ScriptDomain domain;
  // Objects are expected with sorted keys, which allows an exact comparison although Lua tables
  // have no fixed order: name, level, tags, pos comes out as level, name, pos, tags. In the last
  // row only the table's own field is written; b, reachable through __index, is not.
  struct Case {
    const char* lua;
    const char* json;
  } cases[] = {
      {"nil", "null"},
      {"true", "true"},
      {"42", "42"},
      {"-7", "-7"},
      {"1.0", "1.0"},
      {"0.25", "0.25"},
      {"'text \"quoted\"'", R"("text \"quoted\"")"},
      {"{}", "{}"},
      {"{ 1, 2, 3 }", "[1,2,3]"},
      {"{ 1, nil, 3 }", "[1,null,3]"},
      {"{ [1] = 'a', [5] = 'b' }", R"({"1":"a","5":"b"})"},  // too sparse for a list
      {"{ 'a', x = 1 }", R"({"1":"a","x":1})"},
      {"{ name = 'hero', level = 3, tags = { 'a', 'b' }, pos = { x = 1.5, y = 2 } }",
       R"({"level":3,"name":"hero","pos":{"x":1.5,"y":2},"tags":["a","b"]})"},
      {"setmetatable({ a = 1 }, { __index = { b = 2 } })", R"({"a":1})"},
  };
  for (const auto& c : cases) EXPECT_EQ(Stringify(domain, c.lua), c.json) << c.lua;
}

TEST(ScriptJson, ReadsJsonIntoScriptData) {
  ScriptDomain domain;
  // The big number is 2^64 - 1, above the largest Lua integer of 2^63 - 1, so it has to arrive as
  // a float and not wrap round to a negative integer.
  LuaValue value = ScriptJson::Parse(domain, R"({"n": 3, "f": 3.0, "big": 18446744073709551615, "s": "é",
                                               "list": [1, null, "x"], "none": null, "yes": true, "o": {}})");
  // The check runs in Lua because math.type tells integers from floats. The null in the list must
  // keep its place, so that the length is 3 and "x" stays at index 3.
  auto check = domain
                   .Run(R"(return function(v)
      return math.type(v.n) .. " " .. math.type(v.f) .. " " .. math.type(v.big) .. " " .. v.s .. " " ..
             #v.list .. tostring(v.list[2]) .. v.list[3] .. " " .. tostring(v.none) .. " " .. tostring(v.yes) ..
             " " .. type(v.o)
    end)",
                        "check.lua")
                   .As<LuaFunction>();
  EXPECT_EQ(check.Call<std::string>(value), "integer float float é 3nilx nil true table");
  EXPECT_TRUE(ScriptJson::Parse(domain, "null").IsNone());
}

TEST(ScriptJson, RoundTripsKeepTheData) {
  ScriptDomain domain;
  // -9007199254740993 is -(2^53 + 1), which a double cannot hold, so it survives only if integers
  // never pass through floating point.
  for (const char* json : {R"({"a":[1,2.5,"x",true,false],"b":{"c":{"d":[]}}})", "[1,null,3]", "[[1,[2,[3]]]]",
                           R"({"level":-9007199254740993,"ratio":0.1})", R"("plain")", "12"}) {
    // An empty list reads as an empty table, which is written as {}.
    std::string expected = nlohmann::json::parse(json).dump();
    // Only the first text contains [], so the fixed path b, c, d is enough to patch the
    // expectation.
    if (std::string(json).find("[]") != std::string::npos) {
      auto j = nlohmann::json::parse(json);
      j["b"]["c"]["d"] = nlohmann::json::object();
      expected = j.dump();
    }
    EXPECT_EQ(ScriptJson::Stringify(ScriptJson::Parse(domain, json)), expected) << json;
  }
}

TEST(ScriptJson, RefusesWhatJsonCannotHoldNamingThePlace) {
  ScriptDomain domain;
  const int top = lua_gettop(domain.State());
  // The path starts at $ for the root and counts list elements from 1 as Lua does: onClick sits in
  // the second item, hence $.items[2].onClick. A bad key is reported at the table that holds it,
  // so both key rows end in a plain $.
  struct Case {
    const char* lua;
    const char* message;
  } cases[] = {
      {"(function() local t = { a = {} }; t.a.back = t; return t end)()",
       "the table refers to itself (a cycle) (at $.a.back)"},
      {"{ items = { 1, { onClick = print } } }", "function values cannot be written as JSON (at $.items[2].onClick)"},
      {"{ pos = Engine.Vector2(1, 2) }", "Engine.Vector2 values cannot be written as JSON (at $.pos)"},
      {"{ co = coroutine.create(print) }", "thread values cannot be written as JSON (at $.co)"},
      {"{ x = 0/0 }", "NaN and infinite numbers cannot be written as JSON (at $.x)"},
      {"{ x = math.huge }", "NaN and infinite numbers cannot be written as JSON (at $.x)"},
      {"{ [true] = 1 }", "boolean table keys cannot be written as JSON (at $)"},
      {"{ [1.5] = 1 }", "number table keys cannot be written as JSON (at $)"},
  };
  for (const auto& c : cases) {
    try {
      Stringify(domain, c.lua);
      // ADD_FAILURE goes on with the next row, where FAIL would leave the test.
      ADD_FAILURE() << "expected an error for " << c.lua;
    } catch (const ScriptError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.lua;
    }
  }
  // The same table twice is not a cycle.
  EXPECT_EQ(Stringify(domain, "(function() local s = { 1 }; return { a = s, b = s } end)()"), R"({"a":[1],"b":[1]})");
  EXPECT_EQ(lua_gettop(domain.State()), top);
}

TEST(ScriptJson, BadTextsAndBytesAreClearErrors) {
  ScriptDomain domain;
  const int top = lua_gettop(domain.State());
  try {
    // The closing brace arrives while the array is still open. Counted from 1 it is the 12th
    // character, which is the column expected below.
    ScriptJson::Parse(domain, R"({"a": [1, 2})");
    FAIL() << "expected an error";
  } catch (const ScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("invalid JSON: "), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("line 1, column 12"), std::string::npos) << e.what();
  }
  try {
    // The doubled backslash leaves the escape for Lua to decode, so the string holds the single
    // byte 0xFF, which never occurs in UTF-8.
    Stringify(domain, "{ name = '\\xff' }");
    FAIL() << "expected an error";
  } catch (const ScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot write JSON: "), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("UTF-8"), std::string::npos) << e.what();
  }
  // Nesting 600 deep must be refused in both directions. The Lua loop wraps t in a new table each
  // time, so the result is deep without being a cycle.
  std::string deep(600, '[');
  deep += std::string(600, ']');
  EXPECT_THROW(ScriptJson::Parse(domain, deep), ScriptError);
  EXPECT_THROW(Stringify(domain, "(function() local t = {}; for i = 1, 600 do t = { t } end; return t end)()"),
               ScriptError);
  EXPECT_EQ(lua_gettop(domain.State()), top);
}

TEST(ScriptJson, BoundCallsTakeAndGiveJson) {
  ScriptDomain domain;
  struct Store : Object {
    static std::string Keys(const nlohmann::json& j) {
      std::string out;
      for (const auto& [k, v] : j.items()) out += k;
      return out;
    }
    // nlohmann makes an object of a braced list whose entries are all pairs starting with a
    // string. The inner list of "a" and "b" has no such pairs and stays an array.
    static nlohmann::json Make() { return {{"score", 10}, {"names", {"a", "b"}}}; }
  };
  ClassBuilder<Store>(domain, "Test.Store").StaticMethod("Keys", &Store::Keys).StaticMethod("Make", &Store::Make);
  EXPECT_EQ(Eval<std::string>(domain, "Test.Store.Keys({ b = 1, a = 2 })"), "ab");
  // Index 2 is the second name, counted from 1, and the score joins as 10 and not 10.0 because it
  // stays an integer.
  EXPECT_EQ(Eval<std::string>(domain, "Test.Store.Make().names[2] .. Test.Store.Make().score"), "b10");
  try {
    domain.Run("Test.Store.Keys({ f = print })", "s.lua");
    FAIL() << "expected an error";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "s.lua:1: bad argument #1 to 'Keys' (function values cannot be written as JSON (at $.f))");
  }
}
