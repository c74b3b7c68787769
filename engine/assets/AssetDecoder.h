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
// The other kinds are small UTF-8 JSON objects whose members are declared in AssetPayloads.h
// (docs/content-format.md lists them); references name another asset by its asset name and are
// looked up in the same bundle first, then in the other open bundles. With "atlas" and no
// "texture" a sprite takes texture and rectangle from the atlas's sprite of the same name once
// that atlas is there (see SpriteAtlasManager).
//
//   objecttemplate any JSON object: the template document, kept as parsed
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
