// Language tables: read, then every text looked up and formatted with a few arguments.
#include <nlohmann/json.hpp>

#include "engine/core/Error.h"
#include "fuzz/FuzzSupport.h"
#include "shell/support/I18NLoader.h"

using namespace Vestan::Support;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Quiet();
  I18NLoader::Table table;
  try {
    table = I18NLoader::ReadTable(Fuzz::Text(data, size));
  } catch (const Engine::Error&) {
    return 0;
  } catch (const nlohmann::json::exception&) {
    return 0;  // not JSON
  }
  const std::vector<std::string> args = {"a", "{0}", "}{"};
  for (const auto& [group, texts] : table)
    for (const auto& [key, text] : texts) {
      try {
        I18NLoader::Format(text, args);
      } catch (const Engine::Error&) {}
    }
  return 0;
}
