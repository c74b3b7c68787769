/*
 * Hands the support component classes to the engine's ComponentRegistry, one Register call for
 * each class. The class is given as a template argument, so its full definition must be included
 * above.
 */
#include "shell/support/SupportTypes.h"

#include "engine/scene/ComponentRegistry.h"
#include "shell/support/AudioPlayer.h"
#include "shell/support/Billboard.h"
#include "shell/support/CameraBlur.h"
#include "shell/support/I18N.h"
#include "shell/support/MaterialSetter.h"
#include "shell/support/MirrorReflection.h"
#include "shell/support/MobileAdaptation.h"
#include "shell/support/MobileInput.h"
#include "shell/support/MobileLowEnd.h"
#include "shell/support/Moving2D.h"
#include "shell/support/Moving3D.h"
#include "shell/support/MovingLayer.h"
#include "shell/support/Point2D.h"
#include "shell/support/ProjectorShadow.h"
#include "shell/support/SiblingLayer.h"
#include "shell/support/Window.h"

namespace Vestan::Support {

void RegisterSupportTypes() {
  // The list is written out by hand: a new support component needs both its include and a line
  // here, or this function leaves it unregistered. SiblingLayer and Window show what such a class
  // carries: a TypeName and a Fields template that lists its fields by name.
  Engine::ComponentRegistry::Register<I18N>();
  Engine::ComponentRegistry::Register<AudioPlayer>();
  Engine::ComponentRegistry::Register<MaterialSetter>();
  Engine::ComponentRegistry::Register<Moving2D>();
  Engine::ComponentRegistry::Register<Moving3D>();
  Engine::ComponentRegistry::Register<MovingLayer>();
  Engine::ComponentRegistry::Register<Point2D>();
  Engine::ComponentRegistry::Register<Billboard>();
  Engine::ComponentRegistry::Register<SiblingLayer>();
  Engine::ComponentRegistry::Register<MobileAdaptation>();
  Engine::ComponentRegistry::Register<MobileLowEnd>();
  Engine::ComponentRegistry::Register<MobileInput>();
  Engine::ComponentRegistry::Register<Window>();
  Engine::ComponentRegistry::Register<CameraBlur>();
  Engine::ComponentRegistry::Register<ProjectorShadow>();
  Engine::ComponentRegistry::Register<MirrorReflection>();
}

}  // namespace Vestan::Support
