#include "shell/script/DisplayText.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace Vestan::DisplayText {

std::string OfObject(const Engine::Object* object) {
  if (!object) return "";
  int status = 0;
  char* demangled = abi::__cxa_demangle(typeid(*object).name(), nullptr, nullptr, &status);
  std::string type = status == 0 && demangled ? demangled : typeid(*object).name();
  std::free(demangled);
  if (auto colon = type.rfind("::"); colon != std::string::npos) type = type.substr(colon + 2);
  return object->GetName() + " (" + type + ")";
}

}  // namespace Vestan::DisplayText
