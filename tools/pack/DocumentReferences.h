#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetKind.h"

namespace Vestan::Pack {

// Finds the asset references inside the JSON payloads: a sprite's and an atlas's "texture", an
// atlas's sprites' "texture", a material's "textures", and every {"asset": name} of a template.
class DocumentReferences {
 public:
  // Called with the reference text (to read or rewrite), the kind the engine will load it as
  // (none for template references, whose kind the component field decides) and where it is.
  using Visitor =
      std::function<void(std::string& reference, std::optional<Engine::AssetKind> expected, const std::string& where)>;

  // Throws PackError naming displayPath when a reference member has the wrong type.
  static void Visit(Engine::AssetKind kind, nlohmann::ordered_json& document, const std::string& displayPath,
                    const Visitor& visit);
};

}  // namespace Vestan::Pack
