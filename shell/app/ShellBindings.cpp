#include "shell/app/ShellBindings.h"

#include "shell/app/AppBindings.h"
#include "shell/app/NetBindings.h"
#include "shell/app/RenderBindings.h"
#include "shell/core/CoreBindings.h"
#include "shell/script/ExternalBindings.h"
#include "shell/script/ScriptBindings.h"
#include "shell/support/CaptureBindings.h"
#include "shell/support/SupportBindings.h"
#include "shell/ui/UIBindings.h"
#include "shell/ui/WidgetBindings.h"
#include "shell/views/ViewBindings.h"

namespace App {

void ShellBindings::Install(Engine::ScriptDomain& domain) {
  Vestan::Core::CoreBindings::Install(domain);
  Vestan::ScriptBindings::Install(domain);
  Vestan::ViewBindings::Install(domain);
  Vestan::External::ExternalBindings::Install(domain);
  NetBindings::Install(domain);
  Vestan::Support::SupportBindings::Install(domain);
  Vestan::Support::CaptureBindings::Install(domain);
  Vestan::UI::WidgetBindings::Install(domain);
  Vestan::UI::UIBindings::Install(domain);
  AppBindings::Install(domain);
  RenderBindings::Install(domain);
}

}  // namespace App
