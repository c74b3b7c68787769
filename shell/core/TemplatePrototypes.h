#pragma once

#include <cstddef>
#include <memory>

#include "engine/assets/ObjectTemplate.h"
#include "engine/document/Document.h"
#include "engine/scene/SceneObject.h"

namespace Vestan::Core {

// Detached prototypes of object templates: each template's document is read once, with its
// asset references resolved then, and every instance is a copy of the prototype. Kept until
// Clear (the loader's unused-asset sweep), so the assets they use are swept with them.
class TemplatePrototypes {
 public:
  // The prototype of the template, read now when there is none yet. Throws
  // Engine::DocumentError for a document that does not read.
  static const Engine::SceneObject& Of(const std::shared_ptr<Engine::ObjectTemplate>& prefab,
                                       const Engine::Document::AssetResolver& assets);
  static void Clear();
  static size_t Count();
};

}  // namespace Vestan::Core
