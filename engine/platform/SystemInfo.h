#pragma once

#include <string>

#include "engine/platform/SystemLanguage.h"

namespace Engine {

// Facts about the device, each settable by the host or a test.
class SystemInfo {
 public:
  // From LC_ALL, LC_MESSAGES or LANG (the first one set) until set.
  static SystemLanguage systemLanguage();
  static void SetSystemLanguage(SystemLanguage language);

  // "Desktop" until set.
  static const std::string& deviceModel();
  static void SetDeviceModel(std::string model);

  // A random identifier made on first use and kept in "<home>/device_id", so it stays the same
  // from run to run (and survives the emptying of the data folder). Without an app home it
  // lasts for the run only. It goes into addresses as it is, so it holds only letters, digits,
  // '-', '_' and '.'; setting anything else, or an empty text, throws Engine::Error.
  static const std::string& deviceUniqueIdentifier();
  static void SetDeviceUniqueIdentifier(std::string identifier);

  static constexpr const char* kIdentifierFile = "device_id";
};

}  // namespace Engine
