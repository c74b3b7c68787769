/*
 * Checks the text and version arithmetic of the update flow directly, without a download. The
 * number and size helpers are static and run over tables of inputs and expected results. The merge
 * and placeholder steps read state from a component, so those tests first set the shipped data,
 * the installed version and, for the merge, the remote data, then call the step. The merge leaves
 * its result in that same component, while the placeholder step returns the filled text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/platform/SystemInfo.h"
#include "engine/scene/SceneObject.h"
#include "shell/app/AutoUpdate.h"
#include "shell/core/AssetBundleLoader.h"
#include "shell/utils/TimeUtil.h"

namespace {

using App::AutoUpdate;
using App::UpdateData;
using App::UpdateDataItem;

// Reaches the flow's inner steps.
class AutoUpdateProbe : public AutoUpdate {
 public:
  static constexpr std::string_view TypeName = "AutoUpdateProbe";
  using AutoUpdate::_baseData;
  using AutoUpdate::_FillPlaceholders;
  using AutoUpdate::_MergeVersions;
  using AutoUpdate::_remoteData;
  using AutoUpdate::_remoteResponse;
  using AutoUpdate::_version;
};

// Parts are folded left to right as total * 1000 + part: "1.0.2" goes 1, 1000, 1000002. A part
// that is not a whole number within int32 is skipped without a shift, so "1.a.2" gives 1 * 1000 +
// 2 = 1002.
TEST(AutoUpdateRules, VersionNumbers) {
  struct Case {
    std::optional<std::string> ver;
    int32_t number;
  };
  // Parts of 1000 or more spill into the next place: "1.0.1000" and "1.1.0" both reach 1001000.
  // Too many parts wrap around: 10^12 cut to 32 bits is -727379968. Blanks around a part and a
  // single sign are accepted, so 1, +2, -3 gives 1002 * 1000 - 3 = 1001997.
  const std::vector<Case> cases = {
      {std::nullopt, 0},
      {"", 0},
      {"7", 7},
      {"1.0.2", 1000002},
      {"1.0.2.5", 1000002005},
      {"2.1", 2001},
      {"1.a.2", 1002},
      {"1..2", 1002},
      {".", 0},
      {"1.0.1000", 1001000},
      {"1.1.0", 1001000},
      {"1.0.0.0.0", -727379968},
      {" 1 .+2\t. -3 ", 1001997},
      {"1.2.3.4 x", 1002003},
      {"1.2147483648", 1},
      {"1.-2147483648", -2147482648},
      {"1.+-2", 1},
      {"1.0x10", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AutoUpdate::_VerToInt(c.ver), c.number) << c.ver.value_or("(absent)");
  }
}

// A unit starts only above its threshold, so 1024 is still printed in bytes and 1048576 as
// 1024.0KB. An exact half rounds up: 1280 / 1024 = 1.25 prints as 1.3.
TEST(AutoUpdateRules, FileSizesForTheProgressLine) {
  const std::vector<std::pair<int32_t, std::string>> cases = {
      {-5, "-5"},         {0, "0"},           {1024, "1024"},     {1025, "1.0KB"},
      {1075, "1.0KB"},    {1280, "1.3KB"},    {1536, "1.5KB"},    {1048576, "1024.0KB"},
      {1048577, "1.0MB"}, {3355443, "3.2MB"}, {1572864, "1.5MB"}, {2147483647, "2048.0MB"},
  };
  for (const auto& [size, text] : cases) EXPECT_EQ(AutoUpdate::_GetFileSize(size), text) << size;
}

UpdateDataItem Item(std::string file, std::optional<std::string> ver) {
  UpdateDataItem item;
  item.file = std::move(file);
  item.size = 10;
  item.ver = std::move(ver);
  return item;
}

// The list and each file name must be present, because both are dereferenced unchecked. List order
// is kept, so the comparisons also cover where an entry lands.
std::vector<std::string> Files(const UpdateData& data) {
  std::vector<std::string> out;
  for (const auto& item : *data.list) out.push_back(*item.file);
  return out;
}

// The entries newer than the shipped version join, whatever is installed: a start after the
// update to 1.0.1 still mounts B.
TEST(AutoUpdateRules, MergeKeepsTheShippedListAndAddsRemoteEntriesNewerThanTheShippedVersion) {
  const std::vector<UpdateDataItem> remoteList = {Item("B", "1.0.1"), Item("C", "1.0.2")};

  struct Case {
    std::string shipped;
    std::string current;
    std::vector<UpdateDataItem> remote;
    std::vector<std::string> merged;
  };
  // Versions are compared as numbers and an entry must be strictly greater to join. With "1.0.1"
  // shipped (1000001), B at the same number stays out and C at 1000002 joins. With "-1" shipped,
  // entries numbered 0 join because 0 > -1.
  const std::vector<Case> cases = {
      {"1.0.0", "1.0.0", remoteList, {"A", "B", "C"}},
      {"1.0.0", "1.0.1", remoteList, {"A", "B", "C"}},
      {"1.0.0", "1.0.2", remoteList, {"A", "B", "C"}},
      {"1.0.1", "1.0.1", remoteList, {"A", "C"}},
      {"1.0.2", "1.0.2", remoteList, {"A"}},
      {"1.0.02", "1.0.2", remoteList, {"A"}},
      {"1.0.0", "1.0.0", {}, {"A"}},
      // Nothing is de-duplicated: a newer entry of a shipped file comes after the shipped one.
      {"1.0.0", "1.0.0", {Item("A", "1.0.1")}, {"A", "A"}},
      // An entry without a version has the number 0.
      {"-1", "-1", {Item("D", std::nullopt), Item("E", "")}, {"A", "D", "E"}},
      {"0.0.0", "0.0.0", {Item("D", std::nullopt), Item("E", "")}, {"A"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shipped + " " + c.current);
    // Each case gets its own component, since the merge overwrites the remote data and response it
    // works from.
    auto* probe = Engine::SceneObject::Create("Update")->AddComponent<AutoUpdateProbe>();
    UpdateData shipped;
    shipped.version = c.shipped;
    shipped.list = {Item("A", c.shipped)};
    probe->_baseData = shipped;
    probe->_version = c.current;
    UpdateData remote;
    remote.version = "1.0.2";
    remote.list = c.remote;
    remote.downloadRoot = "http://cdn/";
    remote.updateURL = "http://u/[ver]";
    remote.tag = std::nullopt;
    probe->_remoteData = remote;
    probe->_MergeVersions();

    EXPECT_EQ(Files(*probe->_remoteData), c.merged);
    EXPECT_EQ(probe->_remoteData->version, "1.0.2");
    EXPECT_EQ(probe->_remoteData->downloadRoot, "http://cdn/");
    EXPECT_EQ(probe->_remoteData->tag, std::nullopt);
    // The stored response text must match the merged data in both directions, so that parsing it
    // later yields the merged list and not the list as first received.
    EXPECT_EQ(probe->_remoteResponse, probe->_remoteData->ToJson());
    EXPECT_EQ(UpdateData::Parse(*probe->_remoteResponse), *probe->_remoteData);
  }
}

TEST(AutoUpdateRules, PlaceholdersAreFilledInOrderAndTheDeviceNameEscaped) {
  auto* probe = Engine::SceneObject::Create("Update")->AddComponent<AutoUpdateProbe>();
  Vestan::Core::AssetBundleLoader::Platform = "Android";
  UpdateData shipped;
  shipped.version = "1.0.0";
  shipped.tag = "beta";
  probe->_baseData = shipped;
  probe->_version = "1.0.1";
  Engine::SystemInfo::SetSystemLanguage(Engine::SystemLanguage::ChineseSimplified);
  Engine::SystemInfo::SetDeviceModel("Pixel 7/Pro");
  Engine::SystemInfo::SetDeviceUniqueIdentifier("dev-123_x.y");

  // A placeholder matches only with its exact case and closing bracket; near misses such as "[ver
  // ]" pass through unchanged. A repeated placeholder is filled at each occurrence.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://h/u?p=[platform]&t=[tag]&v=[ver]&vp=[ver_persistent]&l=[lang]&d=[device]&id=[device_id]",
       "http://h/u?p=Android&t=beta&v=1.0.0&vp=1.0.1&l=ChineseSimplified&d=Pixel+7%2fPro&id=dev-123_x.y"},
      {"[platform]/[platform]", "Android/Android"},
      {"http://h/plain", "http://h/plain"},
      {"[Platform][ver ][lang", "[Platform][ver ][lang"},
      {"", ""},
  };
  for (const auto& [text, filled] : cases) EXPECT_EQ(probe->_FillPlaceholders(text), filled) << text;

  // A value that spells a later placeholder is filled in turn, as the order says.
  probe->_baseData->tag = "[ver]";
  EXPECT_EQ(probe->_FillPlaceholders("[tag]"), "1.0.0");
  // An absent tag or version is replaced by nothing, so the text on either side closes up.
  probe->_baseData->tag = std::nullopt;
  probe->_version = std::nullopt;
  EXPECT_EQ(probe->_FillPlaceholders("a[tag]b[ver_persistent]c"), "abc");

  // The second may change between calls, so the filled time is held between a reading before and
  // one after.
  int32_t before = Vestan::Utils::TimeUtil::GetSecond();
  int32_t time = std::atoi(probe->_FillPlaceholders("[time]").c_str());
  EXPECT_GE(time, before);
  EXPECT_LE(time, Vestan::Utils::TimeUtil::GetSecond());
}

TEST(AutoUpdateRules, DeviceNamesAreEscapedByteByByte) {
  auto* probe = Engine::SceneObject::Create("Update")->AddComponent<AutoUpdateProbe>();
  // A space becomes +, and other escaped bytes become % with two lower-case hex digits. Characters
  // beyond ASCII are escaped per byte: C3 A9 becomes %c3%a9.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Galaxy S9", "Galaxy+S9"},
      {"Mi\xC3\xA9", "Mi%c3%a9"},
      {"@&;:<>=?'/\\!#%+$,{}|^[]`\"", "%40%26%3b%3a%3c%3e%3d%3f%27%2f%5c%21%23%25%2b%24%2c%7b%7d%7c%5e%5b%5d%60%22"},
      {"a~-_.*()b", "a~-_.*()b"},
      {std::string("t\x01\x7F", 3), "t%01%7f"},
  };
  for (const auto& [model, escaped] : cases) {
    Engine::SystemInfo::SetDeviceModel(model);
    EXPECT_EQ(probe->_FillPlaceholders("[device]"), escaped) << model;
  }
}

}  // namespace
