#include "shell/support/SupportTypes.h"

#include "engine/scene/ComponentRegistry.h"
#include "shell/support/AudioPlayer.h"
#include "shell/support/I18N.h"

namespace Vestan::Support {

void RegisterSupportTypes() {
  Engine::ComponentRegistry::Register<I18N>();
  Engine::ComponentRegistry::Register<AudioPlayer>();
}

}  // namespace Vestan::Support
