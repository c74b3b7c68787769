#include "shell/core/AssetDescribeList.h"

#include <gtest/gtest.h>

#include "shell/utils/JsonUtil.h"

namespace {

using Vestan::Core::AssetDescribeItem;
using Vestan::Core::AssetDescribeList;
using Vestan::Utils::JsonError;

TEST(AssetDescribeList, ReadsMembersByExactNameAndIgnoresOthers) {
  auto list = AssetDescribeList::FromJson(
      R"({"meta":{"items":[{"key":"no"}]},"items":[{"key":"app/a","off":0,"len":10,"extra":[1,{"key":"no"}],)"
      R"("more":{"key":"no","off":9}},{"Key":"x","OFF":5},{"key":null,"off":null}],"v":[{"items":[]}]})");
  ASSERT_TRUE(list.items);
  EXPECT_EQ(*list.items,
            (std::vector<AssetDescribeItem>{{"app/a", 0, 10, {}}, {std::nullopt, 0, 0, {}}, {std::nullopt, 0, 0, {}}}));
  EXPECT_FALSE(AssetDescribeList::FromJson(R"({"items":null})").items);
  EXPECT_FALSE(AssetDescribeList::FromJson("{}").items);
  EXPECT_FALSE(AssetDescribeList::FromJson(R"({"items":[{"key":"a"}],"items":null})").items);
  EXPECT_EQ(AssetDescribeList::FromJson(R"({"items":[{"key":"a"}],"items":[]})").items->size(), 0u);
  EXPECT_EQ(AssetDescribeList::FromJson(R"({"items":[{"key":"a","key":"b","off":1,"off":2}]})").items->at(0),
            (AssetDescribeItem{"b", 2, 0, {}}));
  EXPECT_EQ(AssetDescribeList::FromJson(list.ToJson()), list);
  // A bundle's digest is read and written back; entries without one stay without.
  const std::string digest(64, 'e');
  auto withDigest = AssetDescribeList::FromJson(R"({"items":[{"key":"a","sha256":")" + digest + R"("},{"key":"b"}]})");
  EXPECT_EQ(withDigest.items->at(0).sha256, digest);
  EXPECT_FALSE(withDigest.items->at(1).sha256);
  EXPECT_EQ(AssetDescribeList::FromJson(withDigest.ToJson()), withDigest);
  EXPECT_EQ(withDigest.ToJson().find("sha256", withDigest.ToJson().find("\"b\"")), std::string::npos);
  EXPECT_EQ(AssetDescribeList::FromJson(R"({"items":[{"off":-2147483648,"len":2147483647}]})").items->at(0),
            (AssetDescribeItem{std::nullopt, INT32_MIN, INT32_MAX, {}}));
}

TEST(AssetDescribeList, ErrorsNameThePlace) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"items":[{"key":"a"},{"key":"b","off":-2147483649}]})", "$.items[1].off: must be a whole number"},
      {R"({"items":[{"key":"a","sha256":"ABCD"}]})", "$.items[0].sha256: must be 64 lower-case hexadecimal digits"},
      {R"({"items":[{"key":"a","sha256":7}]})", "$.items[0].sha256: must be 64 lower-case hexadecimal digits"},
      {R"({"items":[{"key":"a","len":true}]})", "$.items[0].len: must be a whole number"},
      {R"({"items":[{"key":["a"]}]})", "$.items[0].key: must be a string"},
      {R"({"items":["a"]})", "$.items[0]: must be an object"},
      {R"({"items":[{"key":"a"},null]})", "$.items[1]: must be an object"},
      {R"({"items":[{"key":"a"},[]]})", "$.items[1]: must be an object"},
      {R"({"items":[{"key":{"a":1}}]})", "$.items[0].key: must be a string"},
      {R"({"items":[{"off":[1]}]})", "$.items[0].off: must be a whole number"},
      {R"({"items":[{"len":18446744073709551615}]})", "$.items[0].len: must be a whole number"},
      {R"({"items":"all"})", "$.items: must be an array"},
      {R"("text")", "$: the text is not a JSON object"},
      {R"({"items":[]} {})", "not valid JSON"},
      {R"({"items":{}})", "$.items: must be an array"},
      {R"([])", "$: the text is not a JSON object"},
      {R"({"items":[)", "not valid JSON"},
  };
  for (const auto& [text, message] : cases) {
    try {
      AssetDescribeList::FromJson(text);
      ADD_FAILURE() << "no error for " << text;
    } catch (const JsonError& e) {
      EXPECT_NE(std::string(e.what()).find("AssetDescribeList: " + message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
