#include "shell/utils/JsonUtil.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "engine/core/ResetRegistry.h"

namespace Vestan::Utils {

JsonUtil::ParseDelegate JsonUtil::Parse;
JsonUtil::StringifyDelegate JsonUtil::Stringify;

namespace {
// The hooks are plain members, so their reset is registered when the program starts rather
// than on first use.
const bool registered = Engine::ResetRegistry::Add("JsonUtil", [] {
  JsonUtil::Parse = nullptr;
  JsonUtil::Stringify = nullptr;
});
}  // namespace

std::string JsonUtil::ReadableTypeName(std::type_index type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

std::string JsonUtil::CastMessage(const std::type_info& got, const std::type_info& wanted) {
  (void)registered;
  return "JsonUtil.Parse returned " + ReadableTypeName(got) + " where " + ReadableTypeName(wanted) + " was asked for";
}

}  // namespace Vestan::Utils
