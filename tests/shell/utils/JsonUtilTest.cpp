/*
 * Checks JSON reading and writing through two static hooks, JsonUtil::Parse and
 * JsonUtil::Stringify, which a test or JsonMapper::Install fills. ParseObject hands the text and
 * the wanted type to the hook and unwraps the std::any that comes back: an empty one becomes
 * nullopt, one of the wrong type a JsonError. JsonMapper's hooks pick a reader or writer by type.
 * The first test needs both hooks to be empty when it starts.
 */
#include "shell/utils/JsonUtil.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/ResetRegistry.h"
#include "shell/utils/JsonMapper.h"

namespace {

using Vestan::Utils::JsonError;
using Vestan::Utils::JsonMapper;
using Vestan::Utils::JsonUtil;

struct Point {
  int x = 0;
  int y = 0;
};

// Kept out of every Register call, so that looking it up has to fail.
struct Unregistered {};

// More than one test calls this, so registering the same type again in one process has to be
// accepted.
void RegisterPoint() {
  JsonMapper::Register<Point>(
      [](std::string_view text) {
        // With exceptions switched off, malformed text gives a discarded value instead of a throw,
        // and the next line turns that into a JsonError.
        auto j = nlohmann::json::parse(text, nullptr, false);
        if (j.is_discarded() || !j.is_object()) throw JsonError("Point: not a JSON object");
        // A missing member counts as 0 and extra members are ignored: {"y": 1} would give (0, 1).
        return Point{j.value("x", 0), j.value("y", 0)};
      },
      [](const Point& p) {
        return nlohmann::json{{"x", p.x}, {"y", p.y}}.dump();
      });
}

TEST(JsonUtil, ParseObjectNeedsAnInstalledHook) {
  EXPECT_FALSE(JsonUtil::Parse);
  EXPECT_FALSE(JsonUtil::Stringify);
  try {
    JsonUtil::ParseObject<Point>("{}");
    FAIL() << "no error";
  } catch (const JsonError& e) {
    EXPECT_STREQ(e.what(), "JsonUtil.Parse is not installed: cannot read JSON text");
  }
}

TEST(JsonUtil, ParseObjectTypesWhatTheHookReturns) {
  // Starts as void, so finding Point here later proves that the hook was called with the requested
  // type.
  std::type_index asked = typeid(void);
  std::any answer;
  JsonUtil::Parse = [&](std::string_view, std::type_index type) {
    asked = type;
    return answer;
  };
  // The answer is still an empty std::any, and that alone makes the result nullopt; this hook
  // never looks at the text.
  EXPECT_EQ(JsonUtil::ParseObject<Point>("null"), std::nullopt);
  EXPECT_EQ(asked, std::type_index(typeid(Point)));

  answer = Point{3, 4};
  auto point = JsonUtil::ParseObject<Point>("{}");
  ASSERT_TRUE(point);
  EXPECT_EQ(point->x, 3);

  answer = std::string("a text");
  try {
    JsonUtil::ParseObject<Point>("{}");
    FAIL() << "no error";
  } catch (const JsonError& e) {
    // Only the start of the type name is compared, because the full name of std::string differs
    // between standard libraries.
    EXPECT_NE(std::string(e.what()).find("returned std::"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("where (anonymous namespace)::Point was asked for"), std::string::npos)
        << e.what();
  }
}

TEST(JsonUtil, TheMapperReadsAndWritesRegisteredTypes) {
  RegisterPoint();
  JsonMapper::Install();
  EXPECT_TRUE(JsonMapper::IsRegistered(typeid(Point)));
  EXPECT_FALSE(JsonMapper::IsRegistered(typeid(Unregistered)));

  auto point = JsonUtil::ParseObject<Point>(R"({"x": 1, "y": -2, "z": 9})");
  ASSERT_TRUE(point);
  EXPECT_EQ(point->x, 1);
  EXPECT_EQ(point->y, -2);
  // The Point reader would throw on null, as it is no object, so the mapper has to deal with null
  // before calling it, surrounding whitespace included.
  EXPECT_EQ(JsonUtil::ParseObject<Point>(" null\n"), std::nullopt);
  EXPECT_THROW(JsonUtil::ParseObject<Point>("[1, 2]"), JsonError);
  try {
    JsonUtil::ParseObject<Unregistered>("{}");
    FAIL() << "no error";
  } catch (const JsonError& e) {
    EXPECT_NE(
        std::string(e.what()).find("no JSON reader is registered for the type (anonymous namespace)::Unregistered"),
        std::string::npos)
        << e.what();
  }

  EXPECT_EQ(JsonUtil::Stringify(Point{5, 6}), R"({"x":5,"y":6})");
  EXPECT_EQ(JsonUtil::Stringify(std::any()), "null");
  EXPECT_THROW(JsonUtil::Stringify(Unregistered{}), JsonError);
}

// A reader or writer that leaves the library's own errors unhandled still fails as JsonError.
TEST(JsonUtil, TheLibrarysErrorsReachCallersAsJsonErrors) {
  struct Loose {
    double x = 0;
  };
  // Neither function guards against the library. The byte 0xff is not valid UTF-8, so dump throws
  // for whatever Loose it is given.
  JsonMapper::Register<Loose>(
      [](std::string_view text) { return Loose{nlohmann::json::parse(text).at("x").get<double>()}; },
      [](const Loose&) { return nlohmann::json(std::string("\xff")).dump(); });
  JsonMapper::Install();
  // Four different library errors: a number out of double's range, a string where a number is
  // wanted, a missing key, and text that ends too early.
  for (const char* text : {R"({"x": 1e999})", R"({"x": "one"})", R"({"y": 1})", "{"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(JsonUtil::ParseObject<Loose>(text), JsonError);
  }
  EXPECT_EQ(JsonUtil::ParseObject<Loose>(R"({"x": 2.5})")->x, 2.5);
  EXPECT_THROW(JsonUtil::Stringify(Loose{}), JsonError);
}

TEST(JsonUtil, RegistrationsOutliveTheHooks) {
  RegisterPoint();
  JsonMapper::Install();
  Engine::ResetRegistry::ResetAll();
  // The reset empties the hook but leaves the mapper's table of types as it was.
  EXPECT_FALSE(JsonUtil::Parse);
  EXPECT_TRUE(JsonMapper::IsRegistered(typeid(Point)));
}

}  // namespace
