#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/AssetKind.h"

namespace Engine {

// One member of a JSON asset payload, declared once: the decoder reads the member by this
// declaration and the content reference prints it.
struct PayloadMember {
  std::string_view name;
  std::string form = {};              // what the value is, as the reference prints it
  nlohmann::json fallback = nullptr;  // taken when the member is left out; null: none, or as the note says
  bool required = false;
  std::string note = {};
  std::vector<std::string_view> choices = {};  // the words a member of words takes, in its enum's order
  std::vector<int> allowed = {};               // the only whole numbers a member takes

  // "ARGB32, RGB565, R8, ARGBHalf"
  std::string ChoicesText() const;
  // "0, 16 or 24"
  std::string AllowedText() const;
};

// A JSON object of a payload: a kind's whole payload, or the objects of a list inside one.
struct PayloadRecord {
  AssetKind kind;
  std::string list;  // where the objects lie in the payload ("layers[].states[]"); empty: the payload
  std::string what;  // a line on it
  std::vector<const PayloadMember*> members;
};

// The members of each JSON payload kind.
namespace Payload {

struct Sprite {
  static const PayloadMember name, texture, rect, pivot, pixelsPerUnit, border, atlas;
};
struct SpriteAtlas {
  static const PayloadMember tag, texture, sprites;
};
// An atlas's sprite: a sprite whose name is required.
struct AtlasSprite {
  static const PayloadMember name;
};
struct Material {
  static const PayloadMember name, shader, color, floats, colors, textures;
};
struct Shader {
  static const PayloadMember name;
};
struct RenderTexture {
  static const PayloadMember width, height, depth, format, filter, wrap, samples;
};
struct Animator {
  static const PayloadMember layers;
};
struct AnimatorLayer {
  static const PayloadMember name, states, defaultState;
};
struct AnimatorState {
  static const PayloadMember name, length, behaviours, transitions;
};
struct AnimatorTransition {
  static const PayloadMember to, exitTime;
};
struct Skeleton {
  static const PayloadMember animations;
};
struct SkeletonAnimation {
  static const PayloadMember name, length;
};

// Every record, in the order the reference lists them.
const std::vector<PayloadRecord>& Records();

}  // namespace Payload

}  // namespace Engine
