#include "shell/script/DisplayText.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace Vestan::DisplayText {

std::string OfType(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : "value";
  std::free(demangled);
  // Template arguments say nothing a reader needs; the last part of the name is enough.
  if (auto angle = name.find('<'); angle != std::string::npos) name.resize(angle);
  if (auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
  return name;
}

std::string OfObject(const Engine::Object* object) {
  if (!object) return "";
  return object->GetName() + " (" + OfType(typeid(*object)) + ")";
}

}  // namespace Vestan::DisplayText
