#include "shell/manifest/UpdateData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using App::UpdateData;
using App::UpdateDataError;
using App::UpdateDataItem;

namespace {

TEST(UpdateData, ReadsEveryMemberAndIgnoresUnknownKeys) {
  auto data = UpdateData::Parse(R"({
    "version": "1.0.2", "downloadRoot": "https://cdn.example/a/", "updateURL": "https://u.example/[ver]",
    "tag": "beta", "extra": {"x": 1}, "Version": "9.9.9",
    "list": [
      {"file": "base.pack", "size": 1234, "ver": "1.0.0", "comment": "ignored"},
      {"file": "update/b.pack", "size": 0, "ver": "1.0.2",
       "sha256": "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"}
    ]})");
  EXPECT_EQ(data.version, "1.0.2");
  EXPECT_EQ(data.downloadRoot, "https://cdn.example/a/");
  EXPECT_EQ(data.updateURL, "https://u.example/[ver]");
  EXPECT_EQ(data.tag, "beta");
  ASSERT_TRUE(data.list);
  ASSERT_EQ(data.list->size(), 2u);
  EXPECT_EQ((*data.list)[0], (UpdateDataItem{"base.pack", 1234, "1.0.0", std::nullopt, 0, std::nullopt}));
  EXPECT_EQ((*data.list)[1].sha256, "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
  EXPECT_FALSE(data.signature);
  EXPECT_FALSE(data.publicKey);
}

TEST(UpdateData, AbsentKeysKeepTheDefaultsAndNullClearsThem) {
  auto bare = UpdateData::Parse(R"({"list": [{}]})");
  EXPECT_FALSE(bare.version);
  EXPECT_EQ(bare.tag, "_");
  EXPECT_EQ((*bare.list)[0], UpdateDataItem{});
  auto nulls = UpdateData::Parse(R"({"version": null, "list": null, "tag": null})");
  EXPECT_FALSE(nulls.tag);
  EXPECT_FALSE(nulls.list);
  EXPECT_TRUE(UpdateData::Parse(R"({"list": []})").list->empty());
}

TEST(UpdateData, WritesCompactTextInMemberOrderWithAbsentTextsAsNull) {
  UpdateData data;
  data.version = "1.0.0";
  data.list = std::vector<UpdateDataItem>{{"base.pack", 10, "1.0.0", std::nullopt, 0, std::nullopt},
                                          {"b.pack", 0, std::nullopt, std::nullopt, 0, std::nullopt}};
  EXPECT_EQ(data.ToJson(), R"({"version":"1.0.0","list":[{"file":"base.pack","size":10,"ver":"1.0.0"},)"
                           R"({"file":"b.pack","size":0,"ver":null}],"downloadRoot":null,"updateURL":null,"tag":"_"})");
  EXPECT_EQ(UpdateData{}.ToJson(), R"({"version":null,"list":null,"downloadRoot":null,"updateURL":null,"tag":"_"})");
}

TEST(UpdateData, CarriesDigestsAndSignatureThroughWhenPresent) {
  const std::string text =
      R"({"version":"2.0","list":[{"file":"a.pack","size":5,"ver":"2.0",)"
      R"("sha256":"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff","desSize":40,)"
      R"("desSha256":"0000000000000000000000000000000000000000000000000000000000000000"}],)"
      R"("downloadRoot":"r/","updateURL":"u","tag":"_","signature":"c2ln","publicKey":"a2V5"})";
  auto data = UpdateData::Parse(text);
  EXPECT_EQ(data.signature, "c2ln");
  EXPECT_EQ(data.publicKey, "a2V5");
  EXPECT_EQ(data.ToJson(), text);
  EXPECT_EQ(UpdateData::Parse(data.ToJson(2)), data);
}

TEST(UpdateData, BadManifestsNameTheSourceAndTheReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"", "not valid JSON"},
      {"{\"version\": \"1.0\"", "not valid JSON"},
      {"[1,2]", "must be a JSON object"},
      {R"({"version": 102})", "\"version\" must be a string"},
      {R"({"list": {}})", "\"list\" must be an array"},
      {R"({"list": [3]})", "list[0]: an entry must be a JSON object"},
      {R"({"list": [{"size": "12"}]})", "list[0]: \"size\" must be an integer"},
      {R"({"list": [{}, {"size": 2147483648}]})", "list[1]: \"size\" must be an integer"},
      {R"({"list": [{"size": 1.5}]})", "\"size\" must be an integer"},
      {R"({"list": [{"sha256": "ABCDEF"}]})", "\"sha256\" must be 64 lower-case"},
      {R"({"list": [{"sha256": "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"}]})",
       "\"sha256\" must be 64 lower-case"},
      {R"({"signature": 5})", "\"signature\" must be a string"},
      {R"({"version":1e999})", "not valid JSON: [json.exception.out_of_range.406] number overflow"},
      {R"({"list": [{"size": 1e999}]})", "not valid JSON"},
      {R"({"list": [{"desSize": "40"}]})", "\"desSize\" must be an integer"},
      {R"({"list": [{"desSha256": "abc"}]})", "\"desSha256\" must be 64 lower-case"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      UpdateData::Parse(c.text, "remote update.txt");
      ADD_FAILURE() << "parsed";
    } catch (const UpdateDataError& e) {
      std::string what = e.what();
      EXPECT_NE(what.find("remote update.txt"), std::string::npos) << what;
      EXPECT_NE(what.find(c.reason), std::string::npos) << what;
    }
  }
  EXPECT_EQ((*UpdateData::Parse(R"({"list": [{"size": -2147483648}]})").list)[0].size, -2147483648);
}

}  // namespace
