#pragma once

namespace Engine {
class ScriptDomain;
}

namespace App {

// The callback shapes the script's methods may be turned into, in five groups that boot runs
// once, in this order, before the script's "Awake".
class Register {
 public:
  static void Base(Engine::ScriptDomain& domain);
  static void Comparison(Engine::ScriptDomain& domain);
  static void Events(Engine::ScriptDomain& domain);
  static void Tweens(Engine::ScriptDomain& domain);
  static void WebSockets(Engine::ScriptDomain& domain);
};

}  // namespace App
