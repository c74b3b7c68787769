/*
 * Adds the widget components to the component registry and has the engine register its skeleton
 * types through its own function, so one call covers both.
 */
#include "shell/ui/WidgetTypes.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/skeleton/SkeletonTypes.h"
#include "shell/ui/ClickPlay.h"
#include "shell/ui/FlowLayoutGroup.h"
#include "shell/ui/PaintingBoard.h"
#include "shell/ui/RectRelation.h"

namespace Vestan::UI {

void RegisterWidgetTypes() {
  Engine::RegisterSkeletonTypes();
  Engine::ComponentRegistry::Register<FlowLayoutGroup>();
  Engine::ComponentRegistry::Register<RectRelation>();
  Engine::ComponentRegistry::Register<PaintingBoard>();
  Engine::ComponentRegistry::Register<ClickPlay>();
}

}  // namespace Vestan::UI
