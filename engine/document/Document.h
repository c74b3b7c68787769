#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace Engine {

// Scenes and object templates as JSON documents:
//   {"objects": [ {
//      "name": "Main", "active": true, "layer": 0, "id": "main",
//      "transform": {"type": "Transform", "localPosition": [0, 0, 0], "localRotation": [0, 0, 0], "localScale": [1, 1,
//      1]}, "components": [ {"type": "Trigger", "id": "t", "enabled": true, "fields": {"target": {"ref": "main"},
//      "icon": {"asset": "..."}}} ], "children": [ ... ] } ]}
// Only "name" is required. {"ref": id} names an object or component of the same document by its
// "id"; {"asset": name} an asset, none when missing. A template holds exactly one object.
class Document {
 public:
  // An asset by name, as the type the field holds.
  using AssetResolver = std::function<std::shared_ptr<Object>(const std::string& name, std::type_index wanted)>;

  // Detached root objects; a bad document throws DocumentError naming it and the place inside it.
  static std::vector<std::unique_ptr<SceneObject>> ReadObjects(const nlohmann::json& document,
                                                               const std::string& documentName,
                                                               const AssetResolver& assets = {});
  static std::vector<std::unique_ptr<SceneObject>> ParseObjects(std::string_view text, const std::string& documentName,
                                                                const AssetResolver& assets = {});
  static std::unique_ptr<SceneObject> ReadTemplate(const nlohmann::json& document, const std::string& documentName,
                                                   const AssetResolver& assets = {});

  // Reads a document's text (a template when isTemplate) against the registered component types
  // and throws what ParseObjects or ReadTemplate would, but makes nothing: its components stand
  // apart from any object and the world, so no hook runs. Assets are not looked up.
  static void Check(std::string_view text, const std::string& documentName, bool isTemplate);

  // Objects nest at most this deep (a root is level 1); a deeper document is refused.
  static constexpr int kMaxDepth = 256;

  // Scenes by name from "<folder>/<name>.json".
  static SceneSource SceneFolder(std::filesystem::path folder, AssetResolver assets = {});
};

}  // namespace Engine
