#include "shell/app/ShellBindings.h"

#include <lua.hpp>

#include "engine/assets/Resources.h"
#include "engine/script/ScriptDomain.h"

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
  // Pictures the script made and dropped stay charged until the engine's sweep; a charge that
  // does not fit first collects the script's garbage and sweeps, so a script that makes and drops
  // large pictures in turn is not refused early. The life token: the account may outlive the domain.
  std::weak_ptr<Engine::ScriptLife> life = domain.Life();
  domain.Budget().Memory()->SetReclaim([life] {
    auto alive = life.lock();
    if (!alive || !alive->state) return;
    lua_gc(alive->state, LUA_GCCOLLECT);
    Engine::Resources::UnloadUnusedAssets();
  });
}

}  // namespace App
