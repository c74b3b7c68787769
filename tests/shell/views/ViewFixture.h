#pragma once

#include <lua.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/assets/AnimatorController.h"
#include "engine/script/LuaValue.h"
#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptValue.h"
#include "shell/app/Register.h"
#include "shell/script/ScriptBindings.h"
#include "shell/ui/UIBindings.h"
#include "shell/views/ViewBindings.h"
#include "shell/views/ViewTypes.h"
#include "tests/engine/ui/UIFixture.h"

namespace Testing {

// The UI fixture (an overlay canvas and an event system over a 1080 x 1920 screen) with the
// view types registered and helpers for script domains and view animators.
class ViewTest : public UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    Vestan::RegisterViewTypes();
  }

  // A domain in which Lua functions become view and list handlers, with the shell's view and
  // list bindings and the global `record`, a list the script appends to.
  static std::shared_ptr<Engine::ScriptDomain> MakeDomain() {
    auto domain = std::make_shared<Engine::ScriptDomain>();
    App::Register::Base(*domain);
    Vestan::ScriptBindings::Install(*domain);
    Vestan::ViewBindings::Install(*domain);
    Vestan::UI::UIBindings::Install(*domain);
    domain->Run("record = {}", "record");
    return domain;
  }

  template <class T>
  static void SetGlobal(Engine::ScriptDomain& domain, const char* name, T* object) {
    lua_State* L = domain.State();
    Engine::ScriptValue<T*>::Push(L, object);
    lua_setglobal(L, name);
  }

  // The global `record`, in order.
  static std::vector<std::string> Record(Engine::ScriptDomain& domain) {
    std::string all = domain.Run("return table.concat(record, ';')", "probe").As<std::string>();
    std::vector<std::string> out;
    size_t start = 0;
    while (!all.empty()) {
      size_t end = all.find(';', start);
      out.push_back(all.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return out;
  }

  // Base Layer: Idle (default), Open (0.5 s, on to Idle), Close (0.5 s with closeBehaviours,
  // on to Closed), Closed. Layer "tab": default, a, b.
  static std::shared_ptr<Engine::AnimatorController> ViewController(std::vector<std::string> closeBehaviours) {
    using Engine::AnimatorController;
    AnimatorController::Layer base;
    base.name = "Base Layer";
    base.defaultState = "Idle";
    base.states = {
        {"Idle", 1.0f, {}, {}},
        {"Open", 0.5f, {}, {{"Idle", 1.0f}}},
        {"Close", 0.5f, std::move(closeBehaviours), {{"Closed", 1.0f}}},
        {"Closed", 0.0f, {}, {}},
    };
    AnimatorController::Layer tab;
    tab.name = "tab";
    tab.defaultState = "default";
    tab.states = {{"default", 0, {}, {}}, {"a", 1, {}, {}}, {"b", 1, {}, {}}};
    return std::make_shared<AnimatorController>("view", std::vector<AnimatorController::Layer>{base, tab});
  }

  // The state a layer of the animator is in, by name among the given ones; "?" for another.
  static std::string StateOf(const Engine::Animator& animator, int layer, std::vector<std::string> names) {
    Engine::AnimatorStateInfo info = animator.GetCurrentAnimatorStateInfo(layer);
    for (const auto& n : names)
      if (info.IsName(n)) return n;
    return "?";
  }
};

}  // namespace Testing
