/*
 * Builds scene objects and passes what changes their state on to World. The constructor puts the
 * transform in as the first component, and Attach links later components to the object before
 * World decides which hooks to run. Nothing here runs a hook itself.
 */
#include "engine/scene/SceneObject.h"

#include "engine/core/DrawChanges.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"

namespace Engine {

SceneObject::SceneObject(std::string name, std::unique_ptr<Transform> transform) : Object(std::move(name)) {
  if (!transform) transform = std::make_unique<Transform>();
  transform_ = transform.get();
  // A transform that already carries a type keeps it, so a derived one is not recorded as a plain
  // Transform.
  const ComponentType& type = transform->type_ ? *transform->type_ : ComponentType::Of<Transform>();
  transform->object_ = this;
  transform->transform_ = transform_;
  transform->type_ = &type;
  components_.push_back(std::move(transform));
}

SceneObject::~SceneObject() {
  // Children first, then components in reverse order; the transform goes last.
  transform_->children_.clear();
  while (!components_.empty()) components_.pop_back();
}

SceneObject* SceneObject::Create(std::string name, Transform* parent) {
  return World::Current().PlaceNew(std::make_unique<SceneObject>(std::move(name)), parent);
}

std::unique_ptr<SceneObject> SceneObject::CreateDetached(std::string name, std::unique_ptr<Transform> transform) {
  return std::make_unique<SceneObject>(std::move(name), std::move(transform));
}

SceneObject* SceneObject::Find(std::string_view path) { return World::Current().Find(path); }

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // The flag is written first because World works out the active state from it.
  World::Current().OnActiveChanged(*this);
}

void SceneObject::SetLayer(int layer) {
  // Layer 32, for example, is logged and the old layer stays.
  if (layer < 0 || layer > 31) {
    Log::ErrorFormat("Layer {0} of '{1}' is outside 0-31", layer, GetName());
    return;
  }
  layer_ = layer;
  DrawChanges::NoteScene();
}

Component* SceneObject::AddComponent(const ComponentType& type) {
  if (!type.create) {
    Log::ErrorFormat("{0} cannot be added by name: it has no default constructor", type.name);
    return nullptr;
  }
  if (type.isTransform) {
    Log::ErrorFormat("'{0}' already has a transform", GetName());
    return nullptr;
  }
  auto c = type.create();
  Component* raw = c.get();
  Attach(std::move(c), type);
  return raw;
}

void SceneObject::Attach(std::unique_ptr<Component> c, const ComponentType& type) {
  c->object_ = this;
  c->transform_ = transform_;
  c->type_ = &type;
  Component& ref = *c;
  components_.push_back(std::move(c));
  // Comes last: on an active object it may run Awake and OnEnable at once, and those need the
  // links and the list entry.
  World::Current().OnAttached(ref);
}

Component* SceneObject::GetComponent(std::string_view typeName) const {
  // Skipping components marked for destruction lets a replacement of the same type be found in the
  // same frame.
  for (auto& c : components_)
    if (c->GetType().name == typeName && !c->IsDestroyPending()) return c.get();
  return nullptr;
}

}  // namespace Engine
