/*
 * Checks how the system language, device model and device identifier are worked out. Language
 * names map both ways and locale strings choose a language; SystemInfo then answers from the
 * environment, from a value set by hand or from the device_id file in the home. Its answers are
 * process-wide state, so tests call ResetRegistry::ResetAll where a second reading must start
 * afresh.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/platform/Paths.h"
#include "engine/platform/SystemInfo.h"
#include "tests/support/TempDir.h"

using namespace Engine;
namespace fs = std::filesystem;

TEST(SystemLanguage, NamesRoundTrip) {
  // Walks the enum by number, so it relies on values that run from 0 without gaps and on Unknown
  // being last; a language added after Unknown would go unchecked.
  for (int i = 0; i <= static_cast<int>(SystemLanguage::Unknown); ++i) {
    auto language = static_cast<SystemLanguage>(i);
    EXPECT_EQ(SystemLanguageFromName(SystemLanguageName(language)), language) << i;
  }
  EXPECT_EQ(SystemLanguageName(SystemLanguage::ChineseSimplified), "ChineseSimplified");
  EXPECT_EQ(SystemLanguageName(SystemLanguage::SerboCroatian), "SerboCroatian");
  // A lower-case spelling is no match, and both failures give nullopt rather than Unknown.
  EXPECT_EQ(SystemLanguageFromName("chinese"), std::nullopt);
  EXPECT_EQ(SystemLanguageFromName(""), std::nullopt);
}

TEST(SystemLanguage, FromLocale) {
  // The script outranks the region: zh-Hant-CN is Traditional although zh_CN is Simplified.
  // Suffixes after a dot or @ do not change the language, letter case does not matter (EN_gb), and
  // both _ and - separate the parts.
  const std::pair<const char*, SystemLanguage> cases[] = {
      {"zh_CN.UTF-8", SystemLanguage::ChineseSimplified},
      {"zh_SG", SystemLanguage::ChineseSimplified},
      {"zh-Hans", SystemLanguage::ChineseSimplified},
      {"zh_TW.UTF-8", SystemLanguage::ChineseTraditional},
      {"zh_HK", SystemLanguage::ChineseTraditional},
      {"zh-Hant-CN", SystemLanguage::ChineseTraditional},
      {"zh", SystemLanguage::Chinese},
      {"zh.UTF-8", SystemLanguage::Chinese},
      {"en_US.UTF-8", SystemLanguage::English},
      {"EN_gb", SystemLanguage::English},
      {"pt_BR", SystemLanguage::Portuguese},
      {"nb_NO.UTF-8", SystemLanguage::Norwegian},
      {"sr_RS@latin", SystemLanguage::SerboCroatian},
      {"ja_JP.eucJP", SystemLanguage::Japanese},
      {"ko_KR", SystemLanguage::Korean},
      {"de_DE@euro", SystemLanguage::German},
      {"C", SystemLanguage::Unknown},
      {"C.UTF-8", SystemLanguage::Unknown},
      {"POSIX", SystemLanguage::Unknown},
      {"", SystemLanguage::Unknown},
      {"tlh_XX", SystemLanguage::Unknown},
  };
  // Comparing names makes a failure print words instead of raw enum values.
  for (const auto& [locale, language] : cases)
    EXPECT_EQ(SystemLanguageName(SystemLanguageFromLocale(locale)), SystemLanguageName(language)) << locale;
}

namespace {
// Sets locale variables for one test and puts the old ones back.
class ScopedEnvironment {
 public:
  // Only the first Set of a name records the old value, so a variable changed several times in a
  // test still goes back to what it was before. A null value unsets the variable.
  void Set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      // The text is copied because a later setenv may invalidate getenv's pointer. An empty
      // optional records that the variable was absent, which is not the same as set to an empty
      // string.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};
}  // namespace

TEST(SystemInfo, LanguageComesFromTheEnvironmentUntilSet) {
  ScopedEnvironment env;
  env.Set("LC_ALL", nullptr);
  env.Set("LC_MESSAGES", nullptr);
  env.Set("LANG", "zh_CN.UTF-8");
  EXPECT_EQ(SystemInfo::systemLanguage(), SystemLanguage::ChineseSimplified);

  ResetRegistry::ResetAll();
  // LANG still holds zh_CN here, so getting French shows that LC_ALL outranks it.
  env.Set("LC_ALL", "fr_FR.UTF-8");
  EXPECT_EQ(SystemInfo::systemLanguage(), SystemLanguage::French);

  ResetRegistry::ResetAll();
  env.Set("LC_ALL", nullptr);
  env.Set("LANG", nullptr);
  EXPECT_EQ(SystemInfo::systemLanguage(), SystemLanguage::Unknown);

  // There is no reset before this: a language set by hand replaces the one already worked out.
  SystemInfo::SetSystemLanguage(SystemLanguage::ChineseTraditional);
  EXPECT_EQ(SystemInfo::systemLanguage(), SystemLanguage::ChineseTraditional);
}

TEST(SystemInfo, ModelIsSettableAndReset) {
  EXPECT_EQ(SystemInfo::deviceModel(), "Desktop");
  SystemInfo::SetDeviceModel("Pixel 7 Pro");
  EXPECT_EQ(SystemInfo::deviceModel(), "Pixel 7 Pro");
  ResetRegistry::ResetAll();
  EXPECT_EQ(SystemInfo::deviceModel(), "Desktop");
}

TEST(SystemInfo, IdentifierStaysTheSameAcrossRunsAndSurvivesTheDataFolder) {
  Testing::TempDir home;
  Paths::SetHome(home.path());
  const std::string id = SystemInfo::deviceUniqueIdentifier();
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  EXPECT_TRUE(fs::exists(home / "device_id"));

  // The reset stands in for a new run, so the identifier has to come back from device_id. That
  // file lies beside the data folder, not in it, and outlives its removal.
  ResetRegistry::ResetAll();
  fs::remove_all(home / "data");
  Paths::SetHome(home.path());
  EXPECT_EQ(SystemInfo::deviceUniqueIdentifier(), id);

  Testing::TempDir other;
  Paths::SetHome(other.path());
  EXPECT_NE(SystemInfo::deviceUniqueIdentifier(), id);
}

TEST(SystemInfo, ABadIdentifierFileIsReplacedWithAWarning) {
  // The identifier goes into request addresses unescaped, so the file may not smuggle in
  // address syntax.
  for (const char* bytes : {"", "abc&x=1", "id with spaces", "\xff\xfe"}) {
    SCOPED_TRACE(bytes);
    // Without the reset, the identifier of the previous round could answer for this one and the
    // bad file would go unread.
    ResetRegistry::ResetAll();
    Testing::TempDir home;
    home.Write("device_id", bytes);
    Paths::SetHome(home.path());
    // The capture has to be in place before the identifier is asked for, since that call reads the
    // file and logs the warning.
    ScopedLogCapture log;
    const std::string id = SystemInfo::deviceUniqueIdentifier();
    EXPECT_EQ(id.size(), 32u) << id;
    EXPECT_TRUE(log->Contains(LogLevel::Warning, (home / "device_id").string())) << log->All();
    // The newline belongs to the file, not to the identifier: 32 characters are stored as 33
    // bytes.
    EXPECT_EQ(home.Read("device_id"), id + "\n");
  }
}

TEST(SystemInfo, SetIdentifierWinsAndIsChecked) {
  Testing::TempDir home;
  Paths::SetHome(home.path());
  SystemInfo::SetDeviceUniqueIdentifier("test-device_01.a");
  EXPECT_EQ(SystemInfo::deviceUniqueIdentifier(), "test-device_01.a");
  EXPECT_FALSE(fs::exists(home / "device_id"));
  // A refused value throws and leaves the earlier identifier in place. Percent escapes are refused
  // too, while the dash, underscore and dot in the value above are accepted.
  for (const char* bad : {"", "a/b", "a?b", "a b", "%20"})
    EXPECT_THROW(SystemInfo::SetDeviceUniqueIdentifier(bad), Error) << bad;
  EXPECT_EQ(SystemInfo::deviceUniqueIdentifier(), "test-device_01.a");
}

TEST(SystemInfo, IdentifierWithoutHomeLastsForTheRun) {
  const std::string id = SystemInfo::deviceUniqueIdentifier();
  EXPECT_EQ(SystemInfo::deviceUniqueIdentifier(), id);
  EXPECT_EQ(id.size(), 32u);
}
