/*
 * Gives a component its object's transform, or null while it has no object.
 */
#include "engine/scene/Component.h"

#include "engine/scene/SceneObject.h"

namespace Engine {

Component::~Component() = default;

Transform* Component::GetTransform() const { return object_ ? object_->GetTransform() : nullptr; }

}  // namespace Engine
