#include "shell/script/ScriptBindings.h"

#include <memory>
#include <optional>

#include "engine/script/ClassBuilder.h"
#include "engine/tween/TweenHandle.h"
#include "shell/script/Game.h"
#include "shell/script/ScriptTimer.h"

namespace Vestan {

namespace {
// Weak: a handle the script keeps must not keep its own domain open.
using DomainHandle = std::weak_ptr<Engine::ScriptDomain>;
}  // namespace

void ScriptBindings::Install(Engine::ScriptDomain& domain) {
  Engine::ClassBuilder<DomainHandle>(domain, "Engine.ScriptDomain")
      .Method("GetTypeNames",
              [](const DomainHandle& d) {
                auto domain = d.lock();
                return domain ? domain->TypeNames() : std::vector<std::string>{};
              })
      .Property("IsOpen", [](const DomainHandle& d) {
        auto domain = d.lock();
        return domain && domain->IsOpen();
      });
  Engine::ClassBuilder<Game>(domain, "Vestan.Game")
      .Base<Engine::Behaviour>()
      .Fields()
      .Method("DispatchMessage", &Game::DispatchMessage)
      .Method("DispatchGlobalException", &Game::DispatchGlobalException)
      .StaticField("version", &Game::version)
      .StaticField("project", &Game::project)
      .StaticProperty("sharedGame", [] { return Game::sharedGame.Get(); })
      // The domain the script runs in, as an opaque handle: present while it is open.
      .StaticProperty(
          "appdomain",
          [] { return Game::appdomain ? std::optional<DomainHandle>(DomainHandle(Game::appdomain)) : std::nullopt; })
      .StaticMethod("Quit", &Game::Quit);

  Engine::ClassBuilder<Engine::TimerHandle>(domain, "Vestan.TimerHandle")
      .Method("Cancel", &Engine::TimerHandle::Cancel)
      .Property("active", &Engine::TimerHandle::IsActive);
  // What DOBlur, DOMoveX and the like return. The setters return the handle for chaining:
  // blur:DOBlur(0, 0.5):OnComplete(f). SetTarget stays native: the target is what ends a
  // tween whose setter writes to a component before the component is freed.
  using Engine::TweenHandle;
  Engine::ClassBuilder<TweenHandle>(domain, "Engine.TweenHandle")
      .Method("Kill", [](TweenHandle& t) { t.Kill(); })
      .Method("Kill", &TweenHandle::Kill)
      .Method("Pause", &TweenHandle::Pause)
      .Method("Play", &TweenHandle::Play)
      .Method("IsActive", &TweenHandle::IsActive)
      .Method("IsPlaying", &TweenHandle::IsPlaying)
      .Method("OnComplete", [](TweenHandle& t, Engine::TweenCallback callback) { return t.OnComplete(std::move(callback)); })
      .Method("SetEase", [](TweenHandle& t, Engine::Ease ease) { return t.SetEase(ease); });

  using Engine::LuaFunction;
  Engine::ClassBuilder<ScriptTimer>(domain, "Vestan.Timer")
      .StaticMethod("After",
                    [](double seconds, const LuaFunction& fn) { return ScriptTimer::After(seconds, fn, nullptr); })
      .StaticMethod("After", &ScriptTimer::After)
      .StaticMethod("Every",
                    [](double period, const LuaFunction& fn) { return ScriptTimer::Every(period, fn, nullptr); })
      .StaticMethod("Every", &ScriptTimer::Every);
}

}  // namespace Vestan
