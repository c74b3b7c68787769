/*
 * Walks a parsed JSON document, hands each asset reference to a visitor and writes the visitor's
 * possibly changed string back in place. Visit picks the Walker method for the asset kind, and the
 * methods build up a readable location such as "sprites[3].texture" for error messages. The
 * visitor decides what a reference means; the checks here concern only the document's shape.
 */
#include "tools/pack/DocumentReferences.h"

#include "tools/pack/PackError.h"

namespace Vestan::Pack {

using Engine::AssetKind;
using nlohmann::ordered_json;

namespace {

// Both members are references, so a Walker must not outlive the call to Visit that makes it.
struct Walker {
  const std::string& displayPath;
  const DocumentReferences::Visitor& visit;

  [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
    throw PackError(displayPath + ": " + where + ": " + what);
  }

  void Member(ordered_json& object, const char* key, AssetKind expected, const std::string& where) const {
    auto it = object.find(key);
    // A missing or null member means no reference and is accepted; another non-string value is an
    // error.
    if (it == object.end() || it->is_null()) return;
    std::string here = where.empty() ? key : where + "." + key;
    if (!it->is_string()) Fail(here, "a reference must be an asset name (a string)");
    // The visitor works on a copy, which is stored back once it returns. If it throws, the member
    // keeps its old text.
    std::string reference = it->get<std::string>();
    visit(reference, expected, here);
    *it = reference;
  }

  void Sprite(ordered_json& sprite, const std::string& where) const {
    if (!sprite.is_object()) Fail(where.empty() ? "document" : where, "a sprite must be a JSON object");
    Member(sprite, "texture", AssetKind::Texture2D, where);
  }

  void Atlas(ordered_json& atlas) const {
    Member(atlas, "texture", AssetKind::Texture2D, "");
    auto sprites = atlas.find("sprites");
    // An atlas may leave out its sprites, but a null there fails the array check, unlike a null
    // texture.
    if (sprites == atlas.end()) return;
    if (!sprites->is_array()) Fail("sprites", "must be an array of sprites");
    for (size_t i = 0; i < sprites->size(); ++i) Sprite((*sprites)[i], "sprites[" + std::to_string(i) + "]");
  }

  void Material(ordered_json& material) const {
    auto textures = material.find("textures");
    if (textures == material.end() || textures->is_null()) return;
    if (!textures->is_object()) Fail("textures", "must be an object of texture names to assets");
    // Only values are replaced during the loop, never keys, so the iteration stays valid.
    for (auto& [name, value] : textures->items()) {
      if (value.is_null()) continue;
      if (!value.is_string()) Fail("textures." + name, "a reference must be an asset name (a string)");
      std::string reference = value.get<std::string>();
      visit(reference, AssetKind::Texture2D, "textures." + name);
      value = reference;
    }
  }

  // Template documents name assets as {"asset": name} wherever a field holds one.
  void Template(ordered_json& node, const std::string& where) const {
    // Recurses through objects and arrays, extending the location on the way: "parts", "parts[2]",
    // "parts[2].icon", and finally "parts[2].icon.asset" for the reference itself. Other values
    // end the recursion.
    if (node.is_object()) {
      auto asset = node.find("asset");
      if (asset != node.end() && asset->is_string()) {
        std::string reference = asset->get<std::string>();
        visit(reference, std::nullopt, where.empty() ? "asset" : where + ".asset");
        *asset = reference;
      }
      for (auto& [key, value] : node.items()) {
        // Handled above when it is a string; the walk does not descend into this member.
        if (key == "asset") continue;
        Template(value, where.empty() ? key : where + "." + key);
      }
    } else if (node.is_array()) {
      for (size_t i = 0; i < node.size(); ++i) Template(node[i], where + "[" + std::to_string(i) + "]");
    }
  }
};

}  // namespace

void DocumentReferences::Visit(AssetKind kind, ordered_json& document, const std::string& displayPath,
                               const Visitor& visit) {
  Walker walker{displayPath, visit};
  if (!document.is_object()) throw PackError(displayPath + ": the document must be a JSON object");
  switch (kind) {
    case AssetKind::Sprite:
      walker.Sprite(document, "");
      break;
    case AssetKind::SpriteAtlas:
      walker.Atlas(document);
      break;
    case AssetKind::Material:
      walker.Material(document);
      break;
    case AssetKind::ObjectTemplate:
      walker.Template(document, "");
      break;
    // Other kinds have no references to visit, though their document must still be an object.
    default:
      break;
  }
}

}  // namespace Vestan::Pack
