/*
 * Enters the list and label controls in the engine's component registry, one call per type, so a
 * new control needs its own line here.
 */
#include "shell/ui/UIControlTypes.h"

#include "engine/scene/ComponentRegistry.h"
#include "shell/ui/Button.h"
#include "shell/ui/Check.h"
#include "shell/ui/CheckGroup.h"
#include "shell/ui/ScrollList.h"

namespace Vestan::UI {

void RegisterUIControlTypes() {
  Engine::ComponentRegistry::Register<ScrollList>();
  Engine::ComponentRegistry::Register<Button>();
  Engine::ComponentRegistry::Register<Check>();
  Engine::ComponentRegistry::Register<CheckGroup>();
}

}  // namespace Vestan::UI
