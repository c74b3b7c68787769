#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/AssetKind.h"

namespace Engine {

// Turns an asset's payload into the asset. Payload formats per kind:
//
//   text, font           the file's bytes unchanged (a font must be TrueType/OpenType)
//   texture2d            PNG or JPEG bytes, after the packer's settings when not the default
//                        (TextureSettings)
//   audioclip            WAV (PCM 8/16-bit or float32) or Ogg Vorbis bytes
//
// The other kinds are small UTF-8 JSON objects. Members marked * are required; references
// name another asset by its asset name and are looked up in the same bundle first, then in
// the other open bundles.
//
//   sprite         {"name", "texture": <texture2d asset>, "rect": [x, y, w, h] (pixels, default
//                   the whole texture), "pivot": [x, y] (0-1, default [0.5, 0.5]),
//                   "pixelsPerUnit" (default 100), "atlas": <atlas tag>}
//                  With "atlas" and no "texture" the sprite takes texture and rectangle from
//                  the atlas's sprite of the same name once that atlas is there (see
//                  SpriteAtlasManager).
//   spriteatlas    {"tag"*, "texture": <texture2d asset>, "sprites"*: [ sprite objects as
//                   above; a sprite without "texture" uses the atlas's texture ]}
//   material       {"name", "shader"*: <shader name>, "color": [r, g, b, a],
//                   "floats": {name: number}, "colors": {name: [r, g, b, a]},
//                   "textures": {name: <texture2d asset>}}
//   shader         {"name"*: <built-in program name>}
//   rendertexture  {"width"*, "height"*, "depth" (0, 16 or 24; default 24),
//                   "format" ("ARGB32" default, "RGB565", "R8", "ARGBHalf"),
//                   "filter" ("Point", "Bilinear" default, "Trilinear"),
//                   "wrap" ("Repeat", "Clamp" default), "samples" (1, 2, 4 or 8; default 1)}
//   objecttemplate any JSON object: the template document, kept as parsed
//   animatorcontroller
//                  {"layers"*: [{"name"*, "defaultState", "states"*: [{"name"*, "length"
//                   (seconds, default 0), "behaviours": [type names], "transitions":
//                   [{"to"*: <state name>, "exitTime" (normalised, default 1)}]}]}]}
//   skeletondata   {"animations"*: [{"name"*, "length"* (seconds)}]}
//   bundlemanifest not JSON: a line per bundle, "<name>\t<dependency>\t..." (BundleManifest::Encode)
class AssetDecoder {
 public:
  // Finds a referenced asset (name, kind); none when no open bundle holds it.
  using Resolver = std::function<std::shared_ptr<Asset>(std::string_view, AssetKind)>;

  // The decoded asset, or none with the reason in error. name is the asset's own name.
  static std::shared_ptr<Asset> Decode(AssetKind kind, const std::string& name, std::vector<uint8_t> payload,
                                       const Resolver& resolve, std::string& error);
};

}  // namespace Engine
