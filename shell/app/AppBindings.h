#pragma once

namespace Engine {
class ScriptDomain;
}

namespace App {

// Binds the start-up classes' members that the script uses: the update flow.
class AppBindings {
 public:
  static void Install(Engine::ScriptDomain& domain);
};

}  // namespace App
