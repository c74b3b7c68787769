#pragma once

namespace Engine {

class ScriptDomain;

// The engine types every domain knows: Engine.Object (the base of every engine object's
// binding), Engine.Vector2, Engine.Vector3 and Engine.Color.
class EngineBindings {
 public:
  static void Install(ScriptDomain& domain);
};

}  // namespace Engine
