#pragma once

#include <string>
#include <string_view>

namespace Engine {

class Component;
class SceneObject;
class ScriptDomain;
struct ComponentType;

// Binds scene objects, components, behaviours, transforms and the frame clock for the script:
//   local main = Engine.SceneObject.Find("Main")
//   main.transform.localPosition = Engine.Vector3(0, 1, 0)
//   local loader = main:GetComponent("Loader")
class SceneBindings {
 public:
  static void Install(ScriptDomain& domain);
  // The component type a script names: by its registered name ("Button", "ScrollList") or by
  // the full name of its bound class ("Vestan.UI.ScrollList"); null when there is none.
  static const ComponentType* FindComponentType(ScriptDomain& domain, std::string_view name);
  // The component of the type so named on the object, or null. A name that is no type finds
  // nothing as well (content tests the result) and is logged once as the error it is.
  static Component* FindComponent(ScriptDomain& domain, SceneObject* object, const std::string& typeName);
  // "no component type 'Buton': did you mean 'Button'?", with up to three near type names.
  static std::string UnknownComponentType(std::string_view name);
};

}  // namespace Engine
