/*
 * Compares the engine's Lua pattern functions with those of the Lua library and checks that the
 * time limit can stop a long match. A Lua harness builds the cases, runs each through both
 * libraries and returns rows of label, stock result and own result, which C++ copies out and
 * compares as text. The cases are fixed lists, class and set patterns over a subject of all 256
 * bytes, and random patterns from a fixed seed. The time limit test uses a real script domain
 * instead, because the limit belongs to the domain.
 */
#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>
#include <vector>

#include "engine/script/LuaPatternLibrary.h"
#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptError.h"
#include "tests/engine/script/ScriptTestSupport.h"

using namespace Engine;
using Testing::Eval;

namespace {
// Runs every case through `stock` (the Lua library's functions) and `mine`, in the same way, and
// returns { {label, stock result, mine result}, ... }. A result is the values returned (typed),
// the values of each gmatch iteration, or the error text.
const char kHarness[] = R"lua(
local stock, mine = ...

local function describe(...)
  local values = table.pack(...)
  local out = {}
  for i = 1, values.n do
    local v = values[i]
    if type(v) == "string" then
      out[i] = ("%q"):format(v)
    elseif math.type(v) then
      out[i] = math.type(v) .. " " .. tostring(v)
    else
      out[i] = tostring(v)
    end
  end
  return table.concat(out, ", ")
end

local function run(library, case)
  local f = library[case.name]
  local ok, text = pcall(function()
    if case.name ~= "gmatch" then return describe(f(table.unpack(case.args, 1, case.args.n))) end
    local iterations = {}
    local it = f(table.unpack(case.args, 1, case.args.n))
    for _ = 1, 1000 do
      local values = table.pack(it())
      if values[1] == nil then break end
      iterations[#iterations + 1] = describe(table.unpack(values, 1, values.n))
    end
    return table.concat(iterations, " | ")
  end)
  return ok and text or ("error: " .. tostring(text))
end

local cases = {}
local function C(name, ...) cases[#cases + 1] = { name = name, args = table.pack(...) } end

-- find: positions, init, plain, anchors
C("find", "hello world", "o w") C("find", "hello", "l+") C("find", "hello", "xyz") C("find", "", "")
C("find", "abc", "") C("find", "abc", "", 2) C("find", "abc", "", 4) C("find", "abc", "", 5)
C("find", "abc", "b", -1) C("find", "abc", "b", -2) C("find", "abc", "b", -3) C("find", "abc", "b", -10)
C("find", "abc", "b", 0) C("find", "abc", "b", math.maxinteger) C("find", "abc", "b", math.mininteger)
C("find", "abc", "b", 2.0) C("find", "abc", "b", "2") C("find", "abc", "b", 2.5) C("find", "abc", "b", "x")
C("find", "a.b", ".", 1, true) C("find", "a.b", "%.") C("find", "a+b", "+", 1, true) C("find", "a+b", "a+b", 1, true)
C("find", "a+b", "a+b") C("find", "abc", "b", 1, false) C("find", "abc", "b", 1, nil) C("find", "abc", "b", 1, 0)
C("find", "abc", "c", 4, true) C("find", "abc", "", 4, true) C("find", "abc", "", 5, true) C("find", "abcabc", "bc", -3, true)
C("find", "a\0b", "\0") C("find", "a\0b", "%z") C("find", "a\0b", "%Z+") C("find", "a\0b", "[\0]") C("find", "a\0b\0", "b\0")
C("find", "a\0b\0", "b\0$") C("find", "a\0b", ".\0.")
C("find", "abc", "^b") C("find", "abc", "^a") C("find", "abc", "^") C("find", "abc", "c$") C("find", "abc", "b$")
C("find", "abc", "$") C("find", "a$c", "$c") C("find", "a$c", "a$") C("find", "a^c", "a^") C("find", "a^c", "^^")
C("find", "^c", "^^") C("find", "abc", "^abc$") C("find", "abc", "^$") C("find", "", "^$") C("find", "abc", "^", 4)
C("find", "aaa", "^a", 2) C("find", "a$$", "$$") C("find", "a$", "$$") C("find", "$", "$*$")
C("find", 12345, 34) C("find", 1.5, "%.") C("find", nil, "a") C("find", "a", nil) C("find", {}, "a") C("find", "a")
C("find", "abc", "b", 1, true, "extra")
-- captures
C("find", "hello world", "(o)(%s)(w)") C("find", "key=val", "(%w+)=(%w+)") C("find", "abc", "()b()")
C("find", "abc", "()") C("find", "abc", "(a)(b)(c)") C("find", "abcd", "((a)(b(c)))d") C("find", "abc", "(a*(.)%w(%s*))")
C("find", "abc", "(()())") C("find", "", "()") C("find", "", "(())") C("find", "abc", "(a)()(b)")
C("match", "hello world", "(h)(e)") C("match", "hello", "hel") C("match", "hello", ".-l") C("match", "hello", "()ll()")
C("match", "hello", "x") C("match", "  12.5x", "^%s*(%-?%d+%.?%d*)") C("match", "-7", "^%s*(%-?%d+%.?%d*)")
C("match", "  pad  ", "^%s*(.-)%s*$") C("match", "    ", "^%s*(.-)%s*$") C("match", "", "^%s*(.-)%s*$")
C("match", "2024-06-11", "(%d+)-(%d+)-(%d+)") C("match", "abc", "((a)(b))") C("match", "abc", "a(b)(c)", 2)
C("match", "abc", "b", -2) C("match", "abc", "", 10) C("match", "abc", "()", 4) C("match", "abc", "()", -1)
C("match", "hello", "(h)(e)(l)(l)(o)") C("match", "abc", "^(a)") C("match", "xabc", "^(a)")
-- classes and sets
C("find", "under_score9", "[%a_][%w_]*") C("find", "xxabcxx", "[a-c]+") C("find", "abcxyz", "[^a-c]+")
C("find", "a-b", "[a-]+") C("find", "a-b", "[-a]+") C("find", "a]b", "[]]") C("find", "]]a", "[^]]")
C("find", "a]b", "[%]]") C("find", "a-b", "[%-]") C("find", "m-z", "[a%-z]+") C("find", "-az", "[%a-z]+")
C("find", "abc", "[z-a]") C("find", "a\1b", "[\0-\31]") C("find", "a\200\255b", "[\128-\255]+")
C("find", "v1.25x", "[%d%.]+") C("find", "a^b", "[%^]") C("find", "a^b", "[b^]") C("find", "abc", "[^%a]")
C("find", "a b", "[%s]") C("find", "AbC", "[%u]+") C("find", "AbC", "[%l]+") C("find", "A1", "[%W]") C("find", "x", "[%x]")
C("find", "a%b", "[%%]") C("find", "a.b", "[.]") C("find", "a.b", "[%.]") C("find", "ab", "[a][b]") C("find", "a", "[a")
C("find", "a", "[^") C("find", "a", "[") C("find", "a", "[]") C("find", "a", "[^]") C("find", "a", "[%") C("find", "a", "[%]")
C("find", "a", "[a%]") C("find", "a", "[a-") C("find", "-", "[a-]") C("find", "b", "[a-c-e]") C("find", "-", "[a-c-e]")
C("find", "d", "[a-c-e]") C("find", "%", "[%a-%c]") C("find", "c", "%C") C("find", "\n", "%c") C("find", "\127", "%c")
C("find", " \t\n\v\f\r", "%s+") C("find", "!\"#/:@[`{~", "%p+") C("find", "Zz09", "%w+") C("find", "fF9gG", "%x+")
C("find", "a.b", "%.") C("find", "a%b", "%%") C("find", "a]b", "%]") C("find", "q", "%q") C("find", "z", "%z")
-- quantifiers
C("find", "aaab", "a*") C("find", "baaa", "a*") C("find", "aaab", "a+") C("find", "baaa", "a+") C("find", "aaab", "a-b")
C("find", "aaab", "a-") C("find", "ab", "a?b") C("find", "b", "a?b") C("find", "aab", "a?a?b") C("find", "xaaab", ".-b")
C("find", "xaaab", ".*b") C("find", "xaaab", ".*") C("find", "xaaab", ".-") C("match", "aaab", "(a-)b")
C("match", "aaab", "(a*)(a)b") C("match", "aaab", "(a+)(a+)") C("match", "aaab", "(a-)(a+)") C("match", "aaa", "(a?)(a?)(a?)(a?)")
C("find", "ab", "[ab]*$") C("find", "", "x*") C("find", "", "x+") C("find", "", "x-") C("find", "", "x?")
C("find", "a*b", "a%*b") C("find", "a", "a**") C("find", "aa*", "a**") C("find", "a", "*") C("find", "*", "*")
C("find", "+", "+") C("find", "a", "a+?") C("find", "a?", "a+?") C("find", "-", "-") C("find", "?", "?")
C("match", "<<a>>", "<(.-)>") C("match", "<<a>>", "<(.*)>") C("match", "abab", "(ab)*") C("find", "aaa", "a-$")
-- %b and %f
C("find", "f(a(b)c)d", "%b()") C("find", "{x{y}z}", "%b{}") C("find", "((a)", "%b()") C("find", "(()", "%b()")
C("find", "a(b", "%b()") C("find", "abaab", "%baa") C("find", "xaba", "%bab") C("find", "abc", "%b") C("find", "abc", "%b(")
C("find", "a", "%b\0x") C("match", "if (a and (b)) then", "%((.-)%)") C("match", "x[[y]]z", "%b[]")
C("gsub", "f(1) g(2, (3))", "%b()", "[]") C("find", "THE (quick) fox", "%f[%a]%a+") C("find", "THE (quick) fox", "%f[%l]%a+")
C("find", "hello world", "%f[%w]%w+", 2) C("find", "abc", "%f[%z]") C("find", "abc", "%f[%Z]") C("find", "abc", "%f[^%z]")
C("find", "abc", "%fa") C("find", "abc", "%f[a") C("find", "abc", "%f") C("gsub", "the cat in the hat", "%f[%w]%w+", "<%0>")
C("gsub", "THE (quick) fox", "%f[%a]", "|") C("gsub", "aaa", "%f[a]", "x") C("gsub", "", "%f[%z]", "x") C("find", "a b", "%f[%s]")
-- back references
C("find", "xaa", "(a)%1") C("find", "hello", "(%w)%1") C("match", [[say "hi" or 'yo']], "([\"'])(.-)%1")
C("find", "abba", "(a)(b)%2%1") C("find", "abc", "%1") C("find", "abc", "(a%1)") C("find", "aa", "()%1")
C("match", "the the cat", "(%a+)%s+%1") C("find", "abc", "%0") C("find", "abc", "(a)%2") C("find", "aa", "(a)()%2")
C("find", "abab", "((a)b)%1") C("find", "abab", "((a)b)%2") C("find", "aXa", "(a).%1") C("find", "", "()%1")
-- errors in patterns
C("find", "abc", "a%") C("find", "abc", "%") C("find", "abc", "a)") C("find", "abc", ")") C("find", "abc", "(a")
C("find", "abc", "(") C("match", "abc", "(a") C("match", "abc", "(") C("find", "b", "a[") C("find", "a", "a[")
C("find", "b", "a%") C("find", "a", "a%") C("find", "abc", ("()"):rep(32)) C("find", "abc", ("()"):rep(33))
C("find", "abc", ("(a)"):rep(33)) C("find", "xyz", "a)") C("match", "abc", "(()") C("find", "abc", "x%f")
C("find", "abc", "%b()(") C("find", "a", "%f[%]") C("find", "a", "[%a")
-- how deep the matcher may go
for _, n in ipairs({ 198, 199, 200, 201, 1000 }) do
  C("find", ("a"):rep(300), ("a?"):rep(n)) C("find", ("a"):rep(300), ("a-"):rep(n))
  C("find", ("a"):rep(300), ("a*"):rep(n)) C("find", "", ("a-"):rep(n)) C("find", ("a"):rep(300), ("a"):rep(n))
  C("match", ("a"):rep(300), ("a?"):rep(n - 30) .. ("()"):rep(30)) C("gsub", ("a"):rep(300), ("a?"):rep(n), "x")
  C("gmatch", ("a"):rep(300), ("a-"):rep(n))
  C("find", ("a"):rep(300), ("(a)"):rep(16) .. ("a?"):rep(n - 32))
end
C("find", ("a"):rep(100000), ("a"):rep(100000))
C("find", ("a"):rep(100), ("a?"):rep(100) .. "a")
C("find", ("ab"):rep(20), ("%b()"):rep(300)) C("find", ("x"):rep(40), (".-"):rep(5) .. "y")
-- gsub: string replacements and counts
C("gsub", "hello world", "o", "0") C("gsub", "hello world", "o", "0", 1) C("gsub", "hello world", "o", "0", 0)
C("gsub", "hello world", "o", "0", -1) C("gsub", "hello world", "o", "0", 1.0) C("gsub", "hello world", "o", "0", 2.5)
C("gsub", "hello world", "o", "0", "1") C("gsub", "hello world", "o", "0", "x") C("gsub", "hello world", "o", "0", math.maxinteger)
C("gsub", "hello", "", "-") C("gsub", "abc", "%w*", "-") C("gsub", "abc", "b*", "-") C("gsub", "a b", "%s*", "-")
C("gsub", "hello world", "(%w+)", "<%1>") C("gsub", "hello world", "%w+", "<%0>") C("gsub", "hello world", "%w+", "%%")
C("gsub", "hello world", "%w+", "%1") C("gsub", "hello world", "%w+", "%2") C("gsub", "hello world", "(%w+)", "%2")
C("gsub", "hello", "l", "%") C("gsub", "hello", "l", "a%") C("gsub", "hello", "l", "%x") C("gsub", "hello", "l", "%\0")
C("gsub", "hello", "x", "%") C("gsub", "abc", "(a)(b)(c)", "%3%2%1") C("gsub", "abc", "b", 5) C("gsub", "abc", "b", 1.5)
C("gsub", "abc", "b", 2^53) C("gsub", "abc", "()", "%1") C("gsub", "abc", "()b", "%1") C("gsub", "abc", "(b)", "%0%1%%")
C("gsub", "abc", "(", "x") C("gsub", "abc", "(", "%1") C("gsub", "abc", "(", "%0") C("gsub", "abc", "a)", "x")
C("gsub", "abc", "(a", "x") C("gsub", "abc", "(a", "%1") C("gsub", "aaa", "^a", "b") C("gsub", "aaa", "^a*", "b")
C("gsub", "", "^", "x") C("gsub", "abc", "^", "x") C("gsub", "abc", "$", "x") C("gsub", "abc", "^$", "x")
C("gsub", "", "", "x") C("gsub", "", "a*", "x") C("gsub", "a\0b", "%z", "0") C("gsub", "a\0b", "\0", "%%\0")
C("gsub", "abc", "b", "\0") C("gsub", 123, 2, 9) C("gsub", "a", "a") C("gsub", "a", "a", nil) C("gsub", "a", "a", true)
C("gsub", "a", "a", nil, "x") C("gsub", nil, "a", "b") C("gsub", "a", {}, "b") C("gsub", "a,b,,c", ",", ";", 2)
C("gsub", "  trim me  ", "^%s*(.-)%s*$", "%1") C("gsub", "x = 1, y = 2", "(%w+) = (%w+)", "%2 = %1")
-- gsub: tables and functions
local t = { hello = "HI", world = false, n = 7, f = 1.5, t = {}, [2] = "two" }
C("gsub", "hello world", "%w+", t) C("gsub", "n f", "%w+", t) C("gsub", "t", "%w+", t) C("gsub", "abc", "()", t)
C("gsub", "hello", "(h)(e)", t) C("gsub", "hello", "(", t) C("gsub", "hello", "x", t)
C("gsub", "hello", "%w+", setmetatable({}, { __index = function(_, k) return k:upper() end }))
C("gsub", "hello world", "%w+", function(w) return w:upper() end) C("gsub", "hello world", "%w+", function() end)
C("gsub", "hello world", "%w+", function() return false end) C("gsub", "hello world", "%w+", function() return 42 end)
C("gsub", "hello world", "%w+", function() return 4.5 end) C("gsub", "hello world", "%w+", function() return {} end)
C("gsub", "hello world", "%w+", function() return true end) C("gsub", "hello world", "%w+", function() error("boom") end)
C("gsub", "hello world", "%w+", function() error(setmetatable({}, { __tostring = function() return "a table" end })) end) C("gsub", "key=val", "(%w+)=(%w+)", function(k, v) return v .. k end)
C("gsub", "abc", "()(.)()", function(a, c, b) return a .. c .. b end) C("gsub", "abc", "", function(...) return select("#", ...) end)
C("gsub", "abc", ".", function(c) return c, "ignored" end) C("gsub", "hello", "(l)(l)", function(...) return table.concat({...}, "+") end)
C("gsub", "ab", "(", function(...) return "x" end) C("gsub", "aaa", "a", function(a) return a .. a end, 2)
C("gsub", "abc", "%w", function(c) return string.gsub(c, ".", "%0%0") end)
-- gmatch
C("gmatch", "one two three", "%a+") C("gmatch", "k=v, a=b", "(%w+)=(%w+)") C("gmatch", "abc", "") C("gmatch", "abc", "()")
C("gmatch", "abc", "^a") C("gmatch", "^a^a", "^a") C("gmatch", "abcabc", "a", 2) C("gmatch", "abcabc", "a", -3)
C("gmatch", "abcabc", "a", 0) C("gmatch", "abcabc", "a", 10) C("gmatch", "abc", "", 4) C("gmatch", "abc", "", 5)
C("gmatch", "abc", "", math.mininteger) C("gmatch", "abc", "", math.maxinteger) C("gmatch", "abc", "b*")
C("gmatch", "abc", "(") C("gmatch", "abc", "%") C("gmatch", "abc", "b(") C("gmatch", nil, "a") C("gmatch", "a", nil)
C("gmatch", "a", "a", "x") C("gmatch", "a", "a", 1.5) C("gmatch", "a,b,,c", "([^,]*)") C("gmatch", "hello", "(l)(l)()")
C("gmatch", "a1b22c333", "%d+") C("gmatch", "THE (quick) fox", "%f[%a]%a+") C("gmatch", "abc", ".-") C("gmatch", "abc", ".?")
C("gmatch", 1234, 2) C("gmatch", "aXbXc", "X", 3) C("gmatch", "abcabc", "()a()") C("gmatch", "((a))(b)", "%b()")

-- every class letter and escaped character against every byte
local bytes = {}
for c = 0, 255 do bytes[#bytes + 1] = string.char(c) end
bytes = table.concat(bytes)
for c = 0, 255 do
  local e = string.char(c)
  C("gsub", bytes, "%" .. e, "") C("gsub", bytes, "[%" .. e .. "]", "") C("gsub", bytes, "[^%" .. e .. "]", "")
  C("gsub", bytes, "[" .. e .. "-z]", "")
end
for _, cl in ipairs({ "a", "c", "d", "g", "l", "p", "s", "u", "w", "x", "z" }) do
  C("gsub", bytes, "%f[%" .. cl .. "]", "|") C("gsub", bytes, "%" .. cl .. "+", "|")
  C("gsub", bytes, "%f[%" .. cl:upper() .. "]", "|")
end

-- random cases, the same each run
math.randomseed(20240611)
local pieces = { "a", "b", ".", "%a", "%d", "%s", "%w", "[ab]", "[^a]", "[a-c]", "[%d ]", "%b()", "%f[%w]", "%f[%s]",
  "(", ")", "()", "%1", "%2", " ", "x", "%.", "[]]", "$", "^", "%" }
local quantifiers = { "", "", "", "*", "+", "-", "?" }
local letters = "aab(b)c 1.2xa)a"
local function subject()
  local out = {}
  for i = 1, math.random(0, 12) do
    local k = math.random(#letters)
    out[i] = letters:sub(k, k)
  end
  return table.concat(out)
end
local function pattern()
  local out = {}
  if math.random(5) == 1 then out[1] = "^" end
  for _ = 1, math.random(0, 6) do
    local piece = pieces[math.random(#pieces)]
    out[#out + 1] = piece
    if #piece == 1 or piece:sub(1, 1) == "[" or (piece:sub(1, 1) == "%" and #piece == 2) then
      out[#out + 1] = quantifiers[math.random(#quantifiers)]
    end
  end
  if math.random(5) == 1 then out[#out + 1] = "$" end
  return table.concat(out)
end
local replacements = { "<%0>", "%1", "%2-%1", "x", "%%", { a = "A", ["1"] = 1 }, function(a, b) return b or a end }
for _ = 1, 3000 do
  local name = ({ "find", "match", "gmatch", "gsub" })[math.random(4)]
  local init = math.random(3) == 1 and math.random(-8, 14) or nil
  if name == "gsub" then
    C(name, subject(), pattern(), replacements[math.random(#replacements)], math.random(3) == 1 and math.random(0, 3) or nil)
  elseif name == "find" then
    C(name, subject(), pattern(), init, math.random(8) == 1)
  else
    C(name, subject(), pattern(), init)
  end
end

local results = {}
for i, case in ipairs(cases) do
  local label = case.name .. "(" .. describe(table.unpack(case.args, 1, case.args.n)) .. ")"
  if #label > 200 then label = label:sub(1, 200) .. "..." end
  results[i] = { label, run(stock, case), run(mine, case) }
end
return results
)lua";

// One row of the harness's result. The label shows the call with its arguments, cut to 200
// characters and "..." when longer, as the cases with patterns of hundreds of items would
// otherwise flood a failure message.
struct Outcome {
  // Results are compared as text, so the harness writes the type into it. Strings are quoted and
  // numbers carry their subtype: find("abc", "()b()") gives "integer 2, integer 2, integer 2,
  // integer 3", that is the match from 2 to 2 and then the two position captures. The values of
  // successive gmatch steps are joined by " | ", so one step with two captures differs from two
  // steps with one.
  std::string label, stock, mine;
};

// Runs the harness in a plain Lua state and returns its rows in case order. Both libraries are
// called from the same line of the harness under pcall, so a raised error becomes an ordinary
// result and any position in its text agrees on both sides. The harness stops a gmatch after 1000
// steps, so an iterator that never ends shows up as a difference instead of hanging the test.
std::vector<Outcome> RunStockAndMine() {
  // A bare state rather than a ScriptDomain, so that the string table read below is the one
  // luaL_openlibs has just set up. In a domain the functions under that name might not be the
  // stock ones.
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  // sizeof counts the zero that ends the literal, and the - 1 leaves it out, because a zero byte
  // after the last statement would be a syntax error in Lua. The length is passed explicitly, so
  // the loader does not have to search for the end. The message on the stack is read only if
  // loading failed.
  EXPECT_EQ(luaL_loadbuffer(L, kHarness, sizeof kHarness - 1, "harness"), LUA_OK) << lua_tostring(L, -1);
  // The stock library goes on the stack first because the harness unpacks its arguments as stock,
  // mine. Swapping the two pushes would still find every difference, but the failure output would
  // name the wrong side.
  lua_getglobal(L, "string");
  // An empty table to receive the functions under test. Installing into a table of their own keeps
  // the stock string table as it is, so both sets are there side by side in one state.
  lua_newtable(L);
  LuaPatternLibrary::Install(L);  // [harness, string, mine]
  std::vector<Outcome> outcomes;
  // Two arguments, one result and no message handler. Errors from single cases are caught inside
  // the harness, so a failure here means that the harness itself broke, for example while building
  // its cases. The error text is then on top of the stack, and the outcome list stays empty.
  if (lua_pcall(L, 2, 1, 0) != LUA_OK) {
    ADD_FAILURE() << lua_tostring(L, -1);
  } else {
    // lua_rawgeti pushes the entry and returns its type, so the loop condition both fetches a row
    // and tests for the end. With three rows, i = 4 pushes nil and the loop stops. That nil and
    // the result table stay on the stack, which does no harm because the state is closed right
    // afterwards.
    for (lua_Integer i = 1; lua_rawgeti(L, -1, i) == LUA_TTABLE; ++i) {
      Outcome outcome;
      // Pairs each position in the row with the field it fills: 1 is the label, 2 the stock
      // result, 3 the engine's. The first element names std::pair so that the list's type can be
      // deduced, and the other two are converted to it. The order must match the table constructor
      // at the end of the harness.
      for (auto [index, field] : {std::pair{1, &outcome.label}, {2, &outcome.stock}, {3, &outcome.mine}}) {
        // At this point the row is on top of the stack, so -1 means the row. After the push, -1
        // means the string. Returned strings were written with %q, which spells a zero byte as \0,
        // so reading them as C strings does not cut them short.
        lua_rawgeti(L, -1, index);
        *field = lua_tostring(L, -1);
        // Comes after the copy because the pointer from lua_tostring is only good while the value
        // is on the stack. Popping also brings the row back to the top for the next field.
        lua_pop(L, 1);
      }
      outcomes.push_back(std::move(outcome));
      // Removes the row so that the result table is at -1 again, where the loop condition expects
      // it. Without this the next fetch would index the row instead of the table.
      lua_pop(L, 1);
    }
  }
  // Every string has been copied into the outcomes by now, so nothing returned points into the
  // closed state.
  lua_close(L);
  return outcomes;
}
}  // namespace

// A difference in results, in replacement counts or in error texts fails the test, so the stock
// library is the only specification. New cases go into the harness with C(name, ...). The random
// cases depend on the order of the math.random calls, so adding such a call, or changing the lists
// they draw from, changes the cases that follow it.
TEST(LuaPatternLibrary, GivesTheStockLibrarysResultsAndErrorsForEveryCase) {
  std::vector<Outcome> outcomes = RunStockAndMine();
  // Stops here if the harness gave no rows, since the loop below would then compare nothing and
  // report no difference.
  ASSERT_FALSE(outcomes.empty());
  for (const Outcome& outcome : outcomes) {
    // EXPECT rather than ASSERT, so a single run lists all the differing cases, each with the call
    // that produced it.
    EXPECT_EQ(outcome.mine, outcome.stock) << outcome.label;
  }
}

// The pattern .-.-.-b has to try every way of sharing out the characters among three lazy items
// before it can give up. On 2000 letters without a b, the first start position alone allows about
// 2000³ / 6, or 1.3 billion, ways, and the search then moves on to the next start. All that work
// happens within a single library call, so the matcher itself has to notice that the time is up.
TEST(LuaPatternLibrary, AMatchThatBacktracksForEverIsStoppedByTheTimeLimit) {
  ScriptDomain domain;
  // Short enough to keep the test quick, yet far below what the searches below need. The same
  // number appears in the expected message, so the two have to change together.
  domain.SetTimeLimit(0.2);
  // Reaches the matcher by different routes: through the string table, as a method on a string,
  // from a gmatch iterator, and from gsub with a string and with a function that is never called
  // because nothing matches. The pcall loop checks that a script cannot catch the limit error and
  // simply carry on, and the last entry checks that the limit also holds inside a coroutine.
  const char* hostile[] = {
      "string.find(('a'):rep(2000), '.-.-.-b')",
      "('a'):rep(2000):match('.-.-.-b')",
      "for _ in ('a'):rep(2000):gmatch('.-.-.-b') do end",
      "string.gsub(('a'):rep(2000), '.-.-.-b', 'x')",
      "string.gsub(('a'):rep(2000), '(.-)(.-)(.-)b', function() end)",
      "while true do pcall(string.find, ('a'):rep(2000), '.-.-.-b') end",
      "coroutine.wrap(function() return ('a'):rep(2000):find('.-.-.-b') end)()",
  };
  // All the snippets share one domain, so each also runs after the earlier ones were cut off.
  for (const char* code : hostile) {
    SCOPED_TRACE(code);
    // Stays in place if the script returns normally. The search for the limit text then fails, and
    // the output says that no error came.
    std::string message = "(no error)";
    try {
      domain.Run(code, "hostile");
    } catch (const ScriptError& e) {
      message = e.what();
    }
    // Looks for the limit text anywhere in the message, so a position or other words around it do
    // not matter.
    EXPECT_NE(message.find("script call exceeded 0.2 s"), std::string::npos) << message;
    // The next call matches in full.
    EXPECT_EQ(Eval<std::string>(domain, "(('a'):rep(300) .. 'b'):gsub('.-.-.-b', '<%0>'):sub(-3)"), "ab>");
  }
}
