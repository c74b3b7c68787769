/*
 * Registers AutoUpdate in the script domain as "App.AutoUpdate", with its base class, its fields
 * and the retry handler.
 */
#include "shell/app/AppBindings.h"

#include "engine/script/ClassBuilder.h"
#include "shell/app/AutoUpdate.h"

namespace App {

void AppBindings::Install(Engine::ScriptDomain& domain) {
  Engine::ClassBuilder<AutoUpdate>(domain, "App.AutoUpdate")
      .Base<Vestan::Support::AssetUpdate>()
      .Fields()
      .Method("OnClickTryAgain", &AutoUpdate::OnClickTryAgain);
}

}  // namespace App
