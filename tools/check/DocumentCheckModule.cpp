// The checker module vestan-pack loads to check scenes and templates against every component type
// the game registers (see tools/pack/DocumentValidator.h). One C entry point, so nothing of the
// engine's C++ crosses between the two copies of it.
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>

#include "engine/document/Document.h"
#include "shell/app/ShellTypes.h"

extern "C" __attribute__((visibility("default"))) const char* vestan_check_document(const char* text, size_t size,
                                                                                    const char* name, int isTemplate) {
  static std::once_flag registered;
  std::call_once(registered, [] { App::ShellTypes::RegisterAll(); });
  thread_local std::string message;
  try {
    Engine::Document::Check({text, size}, name, isTemplate != 0);
    return nullptr;
  } catch (const std::exception& e) {
    message = e.what();
    return message.c_str();
  }
}
