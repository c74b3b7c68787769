#include "shell/script/ExternalInterface.h"

#include "engine/bridge/JavaBridge.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/scene/SceneObject.h"
#include "shell/script/Game.h"

namespace Vestan::External {

using Engine::Log;

namespace {
const bool kResetRegistered =
    Engine::ResetRegistry::Add("ExternalInterface", [] { ExternalInterface::ResetClassState(); });
}  // namespace

void ExternalInterface::ResetClassState() {
  (void)kResetRegistered;
  _javaClassName = kDefaultJavaClassName;
  // Call builds a handle only when there is none, so a handle left here would make the restored
  // class name ineffective.
  javaClass.reset();
}

std::optional<std::string> ExternalInterface::Call(const std::string& type, const std::string& data) {
  // If construction throws, the optional stays empty and the next Call tries again with the name
  // set by then.
  if (!javaClass) javaClass.emplace(_javaClassName);
  return javaClass->CallStatic("call_by_game", {type, data});
}

void ExternalInterface::SendMessage(const std::string& json) {
  Game* game = Game::sharedGame.Get();
  if (!game) {
    Log::Warning("[ExternalInterface] SendMessage: there is no game bridge to take the message; dropped");
    return;
  }
  game->DispatchMessage(json);
}

void ExternalInterface::RouteNativeMessages() { Engine::JavaBridge::SetMessageHandler(&HandleNativeMessage); }

void ExternalInterface::HandleNativeMessage(Engine::SceneObject& target, const std::string& method,
                                            const std::string& text) {
  if (method != "DispatchMessage") {
    Log::WarningFormat("[ExternalInterface] '{0}' takes no native message for method '{1}'; dropped", target.GetName(),
                       method);
    return;
  }
  Game* game = target.GetComponent<Game>();
  if (!game) {
    Log::WarningFormat("[ExternalInterface] '{0}' has no game bridge for a native message; dropped", target.GetName());
    return;
  }
  game->DispatchMessage(text);
}

}  // namespace Vestan::External
