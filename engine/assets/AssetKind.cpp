/*
 * Translates asset kinds to and from their lower-case words through one table that both directions
 * scan, and tests whether a raw number is a kind at all.
 */
#include "engine/assets/AssetKind.h"

#include <array>
#include <utility>

#include "engine/assets/AssetName.h"

namespace Engine {

namespace {
// The array size is fixed, so a new kind needs both a row and a larger count. A count raised
// without a row would leave an entry of kind 0 with an empty word.
constexpr std::array<std::pair<AssetKind, std::string_view>, 13> kNames{{
    {AssetKind::Text, "text"},
    {AssetKind::Texture2D, "texture2d"},
    {AssetKind::RenderTexture, "rendertexture"},
    {AssetKind::Sprite, "sprite"},
    {AssetKind::SpriteAtlas, "spriteatlas"},
    {AssetKind::Font, "font"},
    {AssetKind::AudioClip, "audioclip"},
    {AssetKind::Material, "material"},
    {AssetKind::Shader, "shader"},
    {AssetKind::ObjectTemplate, "objecttemplate"},
    {AssetKind::AnimatorController, "animatorcontroller"},
    {AssetKind::SkeletonData, "skeletondata"},
    {AssetKind::BundleManifest, "bundlemanifest"},
}};
}  // namespace

// The fallback word is not in the table, so feeding it back to AssetKindFromName gives none.
std::string_view AssetKindName(AssetKind kind) {
  for (const auto& [k, name] : kNames)
    if (k == kind) return name;
  return "unknown";
}

std::optional<AssetKind> AssetKindFromName(std::string_view name) {
  std::string lower = AssetName::Lower(name);
  for (const auto& [k, word] : kNames)
    if (word == lower) return k;
  return std::nullopt;
}

// A plain range test, right only while the kinds stay numbered without gaps from Text (1) to
// BundleManifest (13): 0 and 14 are refused. A kind added after BundleManifest needs the upper
// bound moved.
bool IsKnownAssetKind(uint8_t value) {
  return value >= static_cast<uint8_t>(AssetKind::Text) && value <= static_cast<uint8_t>(AssetKind::BundleManifest);
}

}  // namespace Engine
