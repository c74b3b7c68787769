/*
 * Demangles a type name through the C++ ABI, freeing the returned buffer and falling back to the
 * mangled text on failure.
 */
#include "engine/script/ScriptTypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace Engine {

std::string ScriptTypeName::Demangle(const char* mangled) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

}  // namespace Engine
