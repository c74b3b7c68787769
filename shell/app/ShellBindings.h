#pragma once

namespace Engine {
class ScriptDomain;
}

namespace App {

// Every framework member the script may use, bound once per domain at boot. Each shell folder
// binds its own classes; this calls them all.
class ShellBindings {
 public:
  static void Install(Engine::ScriptDomain& domain);
};

}  // namespace App
