#include "shell/script/ExternalBindings.h"

#include "engine/script/ClassBuilder.h"
#include "shell/script/ExternalInterface.h"

namespace Vestan::External {

void ExternalBindings::Install(Engine::ScriptDomain& domain) {
  Engine::ClassBuilder<ExternalInterface>(domain, "Vestan.External.ExternalInterface")
      .StaticField("_javaClassName", &ExternalInterface::_javaClassName)
      .StaticMethod("Call", &ExternalInterface::Call)
      .StaticMethod("SendMessage", &ExternalInterface::SendMessage);
  // The script is there to take them now; texts sent before wait in the bridge's queue.
  ExternalInterface::RouteNativeMessages();
}

}  // namespace Vestan::External
