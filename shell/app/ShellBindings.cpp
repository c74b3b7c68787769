#include "shell/app/ShellBindings.h"

#include "shell/core/CoreBindings.h"
#include "shell/net/NetBindings.h"
#include "shell/script/ScriptBindings.h"

namespace App {

void ShellBindings::Install(Engine::ScriptDomain& domain) {
  Vestan::Core::CoreBindings::Install(domain);
  Vestan::ScriptBindings::Install(domain);
  Vestan::NetBindings::Install(domain);
}

}  // namespace App
