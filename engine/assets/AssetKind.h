#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Engine {

// What an entry of a bundle holds. The numbers are stored in bundle files: never renumber.
enum class AssetKind : uint8_t {
  Text = 1,                 // text and raw bytes (also script images, language tables)
  Texture2D = 2,            // a PNG or JPEG picture
  RenderTexture = 3,        // a render target description (JSON)
  Sprite = 4,               // JSON
  SpriteAtlas = 5,          // JSON
  Font = 6,                 // TrueType bytes
  AudioClip = 7,            // WAV or Ogg Vorbis bytes
  Material = 8,             // JSON
  Shader = 9,               // JSON
  ObjectTemplate = 10,      // the template document (JSON)
  AnimatorController = 11,  // JSON
  SkeletonData = 12,        // JSON
  BundleManifest = 13,      // JSON
};

// The lower-case word for a kind ("text", "texture2d", ...), for logs and configuration files.
std::string_view AssetKindName(AssetKind kind);
// The kind named by AssetKindName's word (any letter case), or none.
std::optional<AssetKind> AssetKindFromName(std::string_view name);
// Whether a stored kind number is one this engine knows.
bool IsKnownAssetKind(uint8_t value);

}  // namespace Engine
