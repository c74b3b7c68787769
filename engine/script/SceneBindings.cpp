/*
 * Declares to a script domain the Lua classes for scene objects, components, transforms, the world
 * and time, mostly by forwarding to engine member functions. A component type named in a script is
 * looked up in the component registry first, then among the domain's bound classes. Reading a
 * component under an unknown name logs and gives null, while creating one throws ScriptError,
 * which reaches the script as a Lua error. Some of the closures handed to the builders keep a
 * plain pointer to the domain, so they are valid only while it lives.
 */
#include "engine/script/SceneBindings.h"

#include <cmath>

#include "engine/core/NearNames.h"
#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/World.h"
#include "engine/script/ClassBuilder.h"
#include "engine/script/MistakeLog.h"
#include "engine/script/ScriptDomain.h"

namespace Engine {

// A registered name wins over a bound class name. Otherwise the name must belong to a bound object
// class, and its C++ type is the link back to the registry: "Vestan.UI.ScrollList" finds a
// binding, whose type is then matched against the registered types.
const ComponentType* SceneBindings::FindComponentType(ScriptDomain& domain, std::string_view name) {
  if (const ComponentType* type = ComponentRegistry::Find(name)) return type;
  const ClassBinding* cls = domain.Bindings().Find(name);
  if (!cls || !cls->isObject) return nullptr;
  // Types without a cppType are skipped before the dereference, and the first match is taken.
  for (const ComponentType* type : ComponentRegistry::All())
    if (type->cppType && std::type_index(*type->cppType) == cls->type) return type;
  return nullptr;
}

std::string SceneBindings::UnknownComponentType(std::string_view name) {
  std::vector<std::string> known;
  for (const ComponentType* type : ComponentRegistry::All()) known.push_back(type->name);
  // "Vestan.UI.Buton" is compared as "Buton", as the documents name types.
  size_t dot = name.rfind('.');
  // In "Vestan.UI.Buton" the last dot is at 9, so substr(10) leaves "Buton"; a name without a dot
  // is compared whole. The message still quotes the name as the script wrote it.
  std::vector<std::string> near = NearNames::Of(dot == std::string_view::npos ? name : name.substr(dot + 1), known);
  std::string text = "no component type '" + std::string(name) + "'";
  if (!near.empty()) text += ": did you mean " + NearNames::Listed(near) + "?";
  return text;
}

Component* SceneBindings::FindComponent(ScriptDomain& domain, SceneObject* object, const std::string& typeName) {
  if (!object) return nullptr;
  // The object is asked with the script's own spelling first, so a component found that way needs
  // no type lookup.
  if (Component* c = object->GetComponent(typeName)) return c;
  const ComponentType* type = FindComponentType(domain, typeName);
  if (!type) {
    MistakeLog::Error("component type", typeName, "[GetComponent] " + UnknownComponentType(typeName));
    return nullptr;
  }
  // A registered name was already tried above, so a second search makes sense only when the name
  // resolved to a different one: "Vestan.UI.ScrollList" is searched again as "ScrollList", while
  // "ScrollList" itself ends here with null.
  return type->name != typeName ? object->GetComponent(type->name) : nullptr;
}

void SceneBindings::Install(ScriptDomain& domain) {
  ScriptDomain* owner = &domain;
  auto find = [owner](SceneObject* o, const std::string& type) { return FindComponent(*owner, o, type); };
  ClassBuilder<SceneObject>(domain, "Engine.SceneObject")
      .Constructor([](std::string name) { return SceneObject::Create(std::move(name)); })
      // The transform is made with the object, so a UI object is asked for by its type:
      // Engine.SceneObject.new("Icon", "UIRect").
      .Constructor([owner](std::string name, const std::string& transformType) -> SceneObject* {
        const ComponentType* t =
            transformType == "Transform" ? &ComponentType::Of<Transform>() : FindComponentType(*owner, transformType);
        // isTransform is what makes the static_cast below valid, and a type without a create
        // function cannot be made from here. Both are checked before anything is allocated.
        if (!t || !t->isTransform || !t->create) throw ScriptError("no transform type '" + transformType + "'");
        std::unique_ptr<Component> made = t->create();
        // Ownership moves from the Component pointer to the Transform pointer without a gap, so
        // the component has one owner throughout.
        std::unique_ptr<Transform> transform(static_cast<Transform*>(made.release()));
        return World::Current().Adopt(SceneObject::CreateDetached(std::move(name), std::move(transform)));
      })
      .Property("transform", &SceneObject::GetTransform)
      .Property("activeSelf", &SceneObject::IsActive)
      .Property("activeInHierarchy", &SceneObject::IsActiveInHierarchy)
      .Property("layer", &SceneObject::GetLayer, &SceneObject::SetLayer)
      .Method("SetActive", &SceneObject::SetActive)
      .Method("GetComponent", [find](SceneObject& o, const std::string& type) { return find(&o, type); })
      .Method("AddComponent",
              [owner](SceneObject& o, const std::string& type) -> Component* {
                const ComponentType* t = FindComponentType(*owner, type);
                if (!t) throw ScriptError(UnknownComponentType(type));
                // Unlike GetComponent, which returns null for a name that is no type, adding stops
                // the script with the suggestion text.
                return o.AddComponent(*t);
              })
      .StaticMethod("Find", [](const std::string& path) { return SceneObject::Find(path); });

  // GetComponent on a component searches the scene object it sits on; if that is null,
  // FindComponent returns null without logging.
  ClassBuilder<Component>(domain, "Engine.Component")
      .Property("gameObject", &Component::GetSceneObject)
      .Property("transform", &Component::GetTransform)
      .Property("isActiveAndEnabled", &Component::IsActiveAndEnabled)
      .Method("GetComponent", [find](Component& c, const std::string& type) { return find(c.GetSceneObject(), type); });

  ClassBuilder<Behaviour>(domain, "Engine.Behaviour")
      .Base<Component>()
      .Property("enabled", &Behaviour::IsEnabled, &Behaviour::SetEnabled);

  // The two SetParent entries are overloads told apart by argument count with the receiver
  // included: t:SetParent(p) has 2 and t:SetParent(p, true) has 3. The parent property is given a
  // getter alone, so a script changes the parent through these methods.
  ClassBuilder<Transform>(domain, "Engine.Transform")
      .Base<Component>()
      .Property("parent", &Transform::GetParent)
      .Property("childCount", &Transform::GetChildCount)
      .Property("localPosition", &Transform::GetLocalPosition, &Transform::SetLocalPosition)
      .Property("position", &Transform::GetPosition, &Transform::SetPosition)
      .Property("localScale", &Transform::GetLocalScale, &Transform::SetLocalScale)
      .Property("localEulerAngles", &Transform::GetLocalEulerAngles, &Transform::SetLocalEulerAngles)
      .Property("eulerAngles", &Transform::GetEulerAngles, &Transform::SetEulerAngles)
      .Method("SetParent", [](Transform& t, Transform* parent) { t.SetParent(parent); })
      .Method("SetParent",
              [](Transform& t, Transform* parent, bool worldPositionStays) { t.SetParent(parent, worldPositionStays); })
      .Method("GetChild", &Transform::GetChild)
      .Method("Find", [](Transform& t, const std::string& path) { return t.Find(path); })
      .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
      .Method("SetSiblingIndex", &Transform::SetSiblingIndex);

  // World::Current() is asked anew in each call rather than captured here, so the functions act on
  // the world that is current when the script calls them.
  ClassBuilder<World>(domain, "Engine.World")
      .StaticMethod("Destroy", [](Object* o) { World::Current().Destroy(o); })
      .StaticMethod("Instantiate",
                    [](SceneObject* original, Transform* parent) -> SceneObject* {
                      // Checked because the original is dereferenced below; the parent is passed
                      // on as it came, null included.
                      if (!original) throw ScriptError("Instantiate needs an object");
                      return World::Current().Instantiate(*original, parent);
                    })
      .StaticMethod("DontDestroyOnLoad",
                    [](SceneObject* o) {
                      if (o) World::Current().DontDestroyOnLoad(*o);
                    })
      .StaticMethod("LoadScene", [](const std::string& name) { World::Current().LoadScene(name); });

  ClassBuilder<Time>(domain, "Engine.Time")
      .StaticProperty("time", [] { return Time::time(); })
      .StaticProperty("deltaTime", [] { return Time::deltaTime(); })
      .StaticProperty("frameCount", [] { return Time::frameCount(); })
      .StaticProperty("realtimeSinceStartup", [] { return Time::realtimeSinceStartup(); })
      .StaticProperty(
          "timeScale", [] { return Time::timeScale(); },
          [](float s) {
            // A NaN or infinite scale would make every later time NaN for the rest of the run.
            if (!std::isfinite(s) || s < 0) throw ScriptError("Time.timeScale must be a finite number of 0 or more");
            // isfinite has to catch NaN, since NaN < 0 is false and would pass the second test. A
            // scale of 0 passes both and is set.
            Time::SetTimeScale(s);
          });
}

}  // namespace Engine
