/*
 * Gives Component's virtual destructor its one definition, outside the header.
 */
#include "engine/scene/Component.h"

#include "engine/scene/SceneObject.h"

namespace Engine {

Component::~Component() = default;

}  // namespace Engine
