#pragma once

namespace Engine {

class ScriptDomain;

// Binds scene objects, components, behaviours, transforms and the frame clock for the script:
//   local main = Engine.SceneObject.Find("Main")
//   main.transform.localPosition = Engine.Vector3(0, 1, 0)
//   local loader = main:GetComponent("Loader")
class SceneBindings {
 public:
  static void Install(ScriptDomain& domain);
};

}  // namespace Engine
