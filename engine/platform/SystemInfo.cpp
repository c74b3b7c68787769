/*
 * Answers questions about the device from one shared state object that the getters fill on demand.
 * The language comes from the environment and the identifier from a file under the app home, each
 * looked up when first asked for and then kept. A value given through a setter takes the place of
 * the looked-up one. The registered reset puts the defaults back, so the next getter looks again.
 */
#include "engine/platform/SystemInfo.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/Paths.h"

namespace Engine {

namespace {
struct SystemInfoState {
  std::optional<SystemLanguage> language;
  std::string model = "Desktop";
  std::string identifier;
  bool identifierSet = false;            // by the host or a test: wins over the file
  std::filesystem::path identifierHome;  // the home the identifier was read from
  // Needed beside identifierHome: without an app home that path equals its default, so it could
  // not tell a finished read from none.
  bool identifierRead = false;
};
SystemInfoState& State() {
  static SystemInfoState state;
  static bool registered = ResetRegistry::Add("SystemInfo", [] { State() = SystemInfoState{}; });
  (void)registered;
  return state;
}

SystemLanguage LanguageFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // Empty text counts as unset. The first variable with text decides, so LC_ALL=C gives Unknown
    // even when LANG is de_DE.
    if (value && *value) return SystemLanguageFromLocale(value);
  }
  return SystemLanguage::Unknown;
}

bool IsValidIdentifier(const std::string& id) {
  return !id.empty() && id.size() <= 128 && std::all_of(id.begin(), id.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
  });
}

std::string NewIdentifier() {
  std::random_device random;
  std::string id;
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 4; ++i) {
    uint32_t word = random();
    // Eight hex digits per word, lowest four bits first: 4 x 8 = 32 characters, all of them
    // accepted by IsValidIdentifier.
    for (int j = 0; j < 8; ++j, word >>= 4) id += kHex[word & 0xf];
  }
  return id;
}

std::string ReadOrMakeIdentifier(const std::filesystem::path& home) {
  if (home.empty()) return NewIdentifier();
  const auto file = home / SystemInfo::kIdentifierFile;
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto id = text.str();
    while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back()))) id.pop_back();
    // A file that could not be opened leaves the stream failed, and is replaced like one with
    // unusable text.
    if (in && IsValidIdentifier(id)) return id;
    Log::WarningFormat("SystemInfo: {0} does not hold a device identifier; making a new one", file.string());
  }
  auto id = NewIdentifier();
  try {
    AtomicFile::Write(file, id + "\n");
  } catch (const IOError& e) {
    Log::WarningFormat("SystemInfo: the device identifier lasts for this run only: {0}", e.what());
  }
  return id;
}
}  // namespace

SystemLanguage SystemInfo::systemLanguage() {
  auto& state = State();
  if (!state.language) state.language = LanguageFromEnvironment();
  return *state.language;
}

void SystemInfo::SetSystemLanguage(SystemLanguage language) { State().language = language; }

const std::string& SystemInfo::deviceModel() { return State().model; }

void SystemInfo::SetDeviceModel(std::string model) { State().model = std::move(model); }

const std::string& SystemInfo::deviceUniqueIdentifier() {
  auto& state = State();
  // A changed home means another file, so the identifier is read again; one that was set skips
  // this until the reset.
  if (!state.identifierSet && (!state.identifierRead || state.identifierHome != Paths::home())) {
    state.identifierHome = Paths::home();
    state.identifier = ReadOrMakeIdentifier(state.identifierHome);
    state.identifierRead = true;
  }
  return state.identifier;
}

void SystemInfo::SetDeviceUniqueIdentifier(std::string identifier) {
  if (!IsValidIdentifier(identifier))
    throw Error(Log::Format("SystemInfo: not a device identifier: \"{0}\" (letters, digits, '-', '_' and '.' only)",
                            identifier));
  auto& state = State();
  state.identifier = std::move(identifier);
  state.identifierSet = true;
}

}  // namespace Engine
