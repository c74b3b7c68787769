/*
 * Checks how a code image, a piece of Lua source that returns a table of class tables by full
 * name, is loaded and searched. LoadImage runs the chunk and adds its types to the domain, GetType
 * finds one by its full name, and GetMethod looks for a function by name and parameter count,
 * following __index from table to table. The rest are refusals: precompiled chunks, syntax and
 * runtime errors, and results of the wrong form. Several tests also compare the top of the Lua
 * stack before and after, since errors must not leave values on it.
 */
#include <gtest/gtest.h>

#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptError.h"
#include "engine/script/ScriptType.h"
#include "tests/engine/script/ScriptTestSupport.h"

using namespace Engine;
using Testing::Eval;

namespace {
const char kImage[] = R"(
local Base = {}
function Base.Shared(a) return "base:" .. tostring(a) end
function Base.Overloaded(a, b) return "base two" end
function Base.Only() return "base only" end

local Game = setmetatable({}, { __index = Base })
function Game.Awake() return "awake" end
function Game.Overloaded(a) return "game one" end
function Game.Any(...) return select('#', ...) end
function Game.AtLeastOne(a, ...) return a end
function Game:Instance() return self end
Game.notAFunction = 5

local Lazy = setmetatable({}, { __index = function(t, k) return Base[k] end })
local Broken = setmetatable({}, { __index = function(t, k) error("no " .. k) end })
local A, B = {}, {}
setmetatable(A, { __index = B })
setmetatable(B, { __index = A })

return {
  ["TavroProject.Game"] = Game,
  ["TavroProject.Lazy"] = Lazy,
  ["TavroProject.Broken"] = Broken,
  ["TavroProject.Loop"] = A,
}
)";

// Pushes 1, 2 and so on, one for each declared parameter, and reads the single result as a string.
// Shared with one parameter therefore gives "base:1".
std::string Call(const ScriptMethod& method) {
  auto context = method.Begin();
  for (int i = 0; i < method.ParameterCount(); ++i) context.Push(i + 1);
  context.Invoke(1);
  return context.Result<std::string>(0);
}
}  // namespace

TEST(CodeImage, ReturnsTypesByFullName) {
  ScriptDomain domain;
  domain.LoadImage(kImage, "TavroProject.dll");
  ScriptType game = domain.GetType("TavroProject.Game");
  ASSERT_TRUE(game);
  EXPECT_EQ(game.FullName(), "TavroProject.Game");
  EXPECT_FALSE(domain.GetType("TavroProject.Missing"));
  // The short name finds nothing: types are known by their full name alone.
  EXPECT_FALSE(domain.GetType("Game"));
  EXPECT_EQ(domain.TypeNames().size(), 4u);
}

TEST(CodeImage, FindsMethodsByNameAndParameterCountThroughTheIndexChain) {
  ScriptDomain domain;
  domain.LoadImage(kImage, "TavroProject.dll");
  ScriptType game = domain.GetType("TavroProject.Game");
  // Lists names and counts with the result of the call. Overloaded shows the rule best: for 1
  // Game's own function fits, for 2 the search goes on to Base, and for 3 it ends with nothing.
  struct Case {
    const char* name;
    int count;
    const char* result;  // null: no such method
  } cases[] = {
      {"Awake", 0, "awake"},         {"Awake", 1, nullptr},          // declared without parameters
      {"Shared", 1, "base:1"},                                       // inherited through __index
      {"Shared", 0, nullptr},        {"Overloaded", 1, "game one"},  // the nearest match wins
      {"Overloaded", 2, "base two"},                                 // a base's function of the asked count
      {"Overloaded", 3, nullptr},    {"Instance", 0, nullptr},       // self is a declared parameter like any other
      {"notAFunction", 0, nullptr},  {"Missing", 0, nullptr},
  };
  for (const auto& c : cases) {
    ScriptMethod method = game.GetMethod(c.name, c.count);
    if (!c.result) {
      EXPECT_FALSE(method) << c.name << "/" << c.count;
      continue;
    }
    ASSERT_TRUE(method) << c.name << "/" << c.count;
    EXPECT_EQ(method.Name(), c.name);
    EXPECT_EQ(Call(method), c.result) << c.name;
  }
  // Called without a receiver, the first argument lands in self.
  EXPECT_TRUE(game.GetMethod("Instance", 1));
}

TEST(CodeImage, VarargFunctionsMatchFromTheirFixedParametersUp) {
  ScriptDomain domain;
  domain.LoadImage(kImage, "TavroProject.dll");
  ScriptType game = domain.GetType("TavroProject.Game");
  EXPECT_TRUE(game.GetMethod("Any", 0));
  EXPECT_TRUE(game.GetMethod("Any", 3));
  // One parameter is fixed, so a count of 0 is too few, while 1 and anything above it fit.
  EXPECT_FALSE(game.GetMethod("AtLeastOne", 0));
  EXPECT_TRUE(game.GetMethod("AtLeastOne", 1));
  EXPECT_TRUE(game.GetMethod("AtLeastOne", 2));
}

TEST(CodeImage, AsksAnIndexFunctionAndReportsItsErrorsAndLoops) {
  ScriptDomain domain;
  // Taken before the image is loaded and compared at the end, after two lookups have failed with
  // an error.
  const int top = lua_gettop(domain.State());
  domain.LoadImage(kImage, "TavroProject.dll");
  // Base is not linked to Lazy as a table, so the lookup has to call the __index function to find
  // Only.
  ScriptMethod lazy = domain.GetType("TavroProject.Lazy").GetMethod("Only", 0);
  ASSERT_TRUE(lazy);
  EXPECT_EQ(Call(lazy), "base only");
  EXPECT_FALSE(domain.GetType("TavroProject.Lazy").GetMethod("Only", 2));

  try {
    // The lookup itself throws, because it calls the __index function that raises. No method is
    // run.
    domain.GetType("TavroProject.Broken").GetMethod("Awake", 0);
    FAIL() << "expected an error";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "TavroProject.dll:16: no Awake");
  }
  try {
    // A and B are each other's __index, so a search without a limit would not end.
    domain.GetType("TavroProject.Loop").GetMethod("Awake", 0);
    FAIL() << "expected an error";
  } catch (const ScriptError& e) {
    EXPECT_NE(std::string(e.what()).find("too long"), std::string::npos) << e.what();
  }
  EXPECT_EQ(lua_gettop(domain.State()), top);
}

TEST(CodeImage, RefusesPrecompiledChunks) {
  ScriptDomain domain;
  // Dumped by the same Lua that is then asked to load it, so the refusal is about the kind of
  // chunk and not about a version that doesn't match.
  auto binary = Eval<std::string>(domain, "string.dump(function() return {} end)");
  // Makes sure the sample begins with Lua's mark for precompiled chunks. The escape ends before
  // the L, which is no hex digit.
  ASSERT_EQ(binary.substr(0, 4), "\x1bLua");
  try {
    domain.LoadImage(binary, "TavroProject.dll");
    FAIL() << "expected an error";
  } catch (const ScriptError& e) {
    EXPECT_STREQ(e.what(), "code image 'TavroProject.dll' is a precompiled Lua chunk; only Lua source text is loaded");
  }
  EXPECT_TRUE(domain.TypeNames().empty());
}

TEST(CodeImage, ReportsSyntaxAndRuntimeErrorsWithTheirLocation) {
  ScriptDomain domain;
  const int top = lua_gettop(domain.State());
  // The first source fails while it is compiled, the other two while they run. All three must name
  // the image and the line.
  struct Case {
    const char* source;
    const char* message;
    const char* location;
  } cases[] = {
      {"local x = 1\nlocal = 2\n", "TavroProject.dll:2: <name> expected near '='", "TavroProject.dll:2"},
      {"local t = nil\n\nreturn t.x\n", "TavroProject.dll:3: attempt to index a nil value (local 't')",
       "TavroProject.dll:3"},
      {"error('broken image')", "TavroProject.dll:1: broken image", "TavroProject.dll:1"},
  };
  for (const auto& c : cases) {
    try {
      domain.LoadImage(c.source, "TavroProject.dll");
      // Reports without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "expected an error for " << c.source;
    } catch (const ScriptError& e) {
      EXPECT_STREQ(e.what(), c.message);
      // The location is the part of the message in front of the text, the image's name and the
      // line.
      EXPECT_EQ(e.Location(), c.location);
    }
  }
  EXPECT_EQ(lua_gettop(domain.State()), top);
}

TEST(CodeImage, MustReturnATableOfClassTables) {
  ScriptDomain domain;
  // A chunk without a return counts as returning nil. In the third case one entry is fine and its
  // neighbour is not.
  struct Case {
    const char* source;
    const char* message;
  } cases[] = {
      {"local x = 1", "code image 'img' did not return a table of types (it returned nil)"},
      {"return 42", "code image 'img' did not return a table of types (it returned number)"},
      {"return { ['A.Good'] = {}, ['A.Bad'] = 5 }",
       "code image 'img': type 'A.Bad' must be a class table (got number)"},
      {"return { {} }", "code image 'img': type a number key must be a class table (got table)"},
  };
  for (const auto& c : cases) {
    try {
      domain.LoadImage(c.source, "img");
      ADD_FAILURE() << "expected an error for " << c.source;
    } catch (const ScriptError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // A refused image adds none of its types.
  EXPECT_FALSE(domain.GetType("A.Good"));
}

TEST(CodeImage, ImagesAddUpAndAByteOrderMarkIsSkipped) {
  ScriptDomain domain;
  // The three bytes in front are the UTF-8 byte order mark, which is not Lua source and would be a
  // syntax error if it reached the compiler.
  domain.LoadImage("\xEF\xBB\xBFreturn { ['P.One'] = {} }", "one");
  domain.LoadImage("return { ['P.Two'] = {} }", "two");
  // Loading the second image has not replaced the types of the first.
  EXPECT_TRUE(domain.GetType("P.One"));
  EXPECT_TRUE(domain.GetType("P.Two"));
}
