/*
 * Registers component and JSON record types by calling each area's registration function in turn,
 * engine types first.
 */
#include "shell/app/ShellTypes.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/types/EngineTypes.h"
#include "shell/app/AutoUpdate.h"
#include "shell/app/Enter.h"
#include "shell/core/ShellRegistration.h"
#include "shell/script/Game.h"
#include "shell/support/CaptureTypes.h"
#include "shell/support/SupportTypes.h"
#include "shell/ui/UIControlTypes.h"
#include "shell/ui/WidgetTypes.h"
#include "shell/views/ViewTypes.h"

namespace App {

void ShellTypes::RegisterAll() {
  Engine::RegisterEngineTypes();
  Vestan::RegisterComponentTypes();
  Vestan::RegisterJsonTypes();
  // These three types have no group function in this list, so they are added to the component
  // registry one by one. A new component outside the groups would be added the same way.
  Engine::ComponentRegistry::Register<Vestan::Game>();
  Engine::ComponentRegistry::Register<Enter>();
  Engine::ComponentRegistry::Register<AutoUpdate>();
  Vestan::RegisterViewTypes();
  Vestan::UI::RegisterUIControlTypes();
  Vestan::UI::RegisterWidgetTypes();
  Vestan::Support::RegisterSupportTypes();
  Vestan::Support::RegisterCaptureTypes();
}

}  // namespace App
