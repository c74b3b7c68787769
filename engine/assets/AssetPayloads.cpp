/*
 * Declares the members of the JSON asset payloads as constants and gathers them in one table. A
 * member's form and note are text for the reader, while fallback, required, choices and allowed
 * are values that code can act on. Records points at these same constants, grouped by asset kind
 * and by where the object lies in the payload, so an edit to a member shows in the table as well.
 * The constants are built during static initialisation in the order written here, so their
 * contents should not be read from another file's static initialisers.
 */
#include "engine/assets/AssetPayloads.h"

#include "engine/assets/Texture2D.h"

namespace Engine {

// Uses the text built so far to decide on the separator: for "Repeat" and "Clamp" the first pass
// adds the bare word, the second finds out filled and adds ", Clamp". An empty list gives an empty
// text.
std::string PayloadMember::ChoicesText() const {
  std::string out;
  for (std::string_view word : choices) out += (out.empty() ? "" : ", ") + std::string(word);
  return out;
}

// The test for the first value comes before the test for the last, so a list of one number gets no
// " or ". For {1, 2, 4, 8} the separators are none, ", ", ", " and " or ", giving "1, 2, 4 or 8".
std::string PayloadMember::AllowedText() const {
  std::string out;
  for (size_t i = 0; i < allowed.size(); ++i)
    out += (i == 0 ? "" : i + 1 == allowed.size() ? " or " : ", ") + std::to_string(allowed[i]);
  return out;
}

namespace Payload {

namespace {
// Must stay above the members that use it: within one file, constants are built from top to
// bottom, and a member placed earlier would copy a string that does not exist yet.
const std::string kTextureRef = "texture2d asset name";
}  // namespace

const PayloadMember Sprite::name{.name = "name", .form = "text", .note = "default: the asset's name"};
// Not marked required, because a sprite that names an atlas may leave it out. That either-or
// condition is held only in the note, not in a field code could test.
const PayloadMember Sprite::texture{
    .name = "texture",
    .form = kTextureRef,
    .note = "none with `atlas`: the atlas's sprite of the same name gives texture and rect"};
// The default depends on the picture's size, so it cannot be written as a fallback. The fallback
// stays null, and code that reads the member has to handle its absence.
const PayloadMember Sprite::rect{
    .name = "rect", .form = "[x, y, width, height] in pixels", .note = "default: the whole texture"};
// The braces make a JSON array of two numbers, the same shape as a value given in the payload. The
// default puts the pivot in the middle.
const PayloadMember Sprite::pivot{.name = "pivot", .form = "[x, y] from 0 to 1", .fallback = {0.5, 0.5}};
const PayloadMember Sprite::pixelsPerUnit{
    .name = "pixelsPerUnit", .form = "number", .fallback = 100, .note = "above 0"};
// The order is left, bottom, right, top, which differs from the x, y, width, height of `rect`.
const PayloadMember Sprite::border{.name = "border",
                                   .form = "[left, bottom, right, top] in pixels",
                                   .note = "numbers of 0 or more: the edges a sliced image keeps unstretched"};
const PayloadMember Sprite::atlas{.name = "atlas",
                                  .form = "text: an atlas's tag",
                                  .fallback = "",
                                  .note = "with no `texture`, bound to that atlas once it is loaded"};

const PayloadMember SpriteAtlas::tag{
    .name = "tag", .form = "text", .required = true, .note = "what its sprites name in `atlas`"};
const PayloadMember SpriteAtlas::texture{
    .name = "texture", .form = kTextureRef, .note = "of the sprites without their own"};
const PayloadMember SpriteAtlas::sprites{.name = "sprites", .form = "list of sprites", .required = true};
// Declared apart from Sprite::name because that one is optional and falls back to the asset's
// name, while a sprite inside an atlas has no asset name of its own to fall back to.
const PayloadMember AtlasSprite::name{.name = "name", .form = "text", .required = true};

const PayloadMember Material::name{.name = "name", .form = "text", .note = "default: the asset's name"};
const PayloadMember Material::shader{.name = "shader", .form = "text: a shader's name", .required = true};
const PayloadMember Material::color{
    .name = "color", .form = "[r, g, b, a] from 0 to 1", .note = "the `_Color` property"};
const PayloadMember Material::floats{.name = "floats", .form = "{property: number}"};
const PayloadMember Material::colors{.name = "colors", .form = "{property: [r, g, b, a]}"};
const PayloadMember Material::textures{.name = "textures", .form = "{property: " + kTextureRef + "}"};

const PayloadMember Shader::name{.name = "name", .form = "text: a built-in program's name", .required = true};

// The upper limit in the note is made from Texture2D::kMaxSize, so the text follows when that
// constant changes. The range itself stands only in the text: `allowed` lists single values and is
// left empty here.
const PayloadMember RenderTexture::width{
    .name = "width", .form = "whole number", .required = true, .note = "1 to " + std::to_string(Texture2D::kMaxSize)};
const PayloadMember RenderTexture::height{
    .name = "height", .form = "whole number", .required = true, .note = "1 to " + std::to_string(Texture2D::kMaxSize)};
// The fallback has to be one of the allowed numbers, here 24 out of 0, 16 and 24; nothing in
// PayloadMember checks this.
const PayloadMember RenderTexture::depth{
    .name = "depth", .form = "whole number", .fallback = 24, .note = "depth buffer bits", .allowed = {0, 16, 24}};
// The words stand in the order of their enum, as PayloadMember::choices asks, so adding or moving
// one means changing both together. The fallback must be spelled exactly like one of them.
const PayloadMember RenderTexture::format{
    .name = "format", .form = "text", .fallback = "ARGB32", .choices = {"ARGB32", "RGB565", "R8", "ARGBHalf"}};
const PayloadMember RenderTexture::filter{
    .name = "filter", .form = "text", .fallback = "Bilinear", .choices = {"Point", "Bilinear", "Trilinear"}};
const PayloadMember RenderTexture::wrap{
    .name = "wrap", .form = "text", .fallback = "Clamp", .choices = {"Repeat", "Clamp"}};
const PayloadMember RenderTexture::samples{
    .name = "samples", .form = "whole number", .fallback = 1, .note = "samples per pixel", .allowed = {1, 2, 4, 8}};

const PayloadMember Animator::layers{.name = "layers", .form = "list of layers", .required = true};
const PayloadMember AnimatorLayer::name{.name = "name", .form = "text", .required = true};
const PayloadMember AnimatorLayer::states{.name = "states", .form = "list of states", .required = true};
// Names a state by its text, so renaming a state in a payload means changing this value and the
// `to` of the transitions that lead there.
const PayloadMember AnimatorLayer::defaultState{
    .name = "defaultState", .form = "text: a state's name", .note = "default: the first state"};
const PayloadMember AnimatorState::name{.name = "name", .form = "text", .required = true};
const PayloadMember AnimatorState::length{.name = "length", .form = "number of seconds", .fallback = 0};
const PayloadMember AnimatorState::behaviours{.name = "behaviours", .form = "list of component type names"};
const PayloadMember AnimatorState::transitions{.name = "transitions", .form = "list of transitions"};
const PayloadMember AnimatorTransition::to{.name = "to", .form = "text: a state of the layer", .required = true};
// A share of the state's length, not seconds: 0.5 on a state of 4 seconds means 2 seconds in. The
// fallback of 1 stands for the state played once through.
const PayloadMember AnimatorTransition::exitTime{
    .name = "exitTime", .form = "number, normalised", .fallback = 1, .note = "the state's share played"};

const PayloadMember Skeleton::animations{.name = "animations", .form = "list of animations", .required = true};
const PayloadMember SkeletonAnimation::name{.name = "name", .form = "text", .required = true};
// Required, unlike AnimatorState::length, which falls back to 0.
const PayloadMember SkeletonAnimation::length{.name = "length", .form = "number of seconds", .required = true};

// A kind may have several records: the whole payload first, with an empty list path, then the
// objects nested in it. Kinds without declared members, such as Text or ObjectTemplate, have none,
// so a search by kind must expect zero, one or more hits.
const std::vector<PayloadRecord>& Records() {
  // Built on the first call and shared by later ones. It stores addresses of the constants, not
  // copies, so a new member must also be added to its record here to be listed. The order matters
  // to the texts: the atlas's "A sprite as above" relies on the Sprite record coming before it.
  static const std::vector<PayloadRecord> records = {
      {AssetKind::Sprite,
       "",
       "A sprite cut from a picture.",
       {&Sprite::name, &Sprite::texture, &Sprite::rect, &Sprite::pivot, &Sprite::pixelsPerUnit, &Sprite::border,
        &Sprite::atlas}},
      {AssetKind::SpriteAtlas,
       "",
       "Sprites sharing one picture.",
       {&SpriteAtlas::tag, &SpriteAtlas::texture, &SpriteAtlas::sprites}},
      {AssetKind::SpriteAtlas,
       "sprites[]",
       "A sprite as above, its name required; without `texture` it takes the atlas's.",
       {&AtlasSprite::name}},
      {AssetKind::Material,
       "",
       "A shader and its properties.",
       {&Material::name, &Material::shader, &Material::color, &Material::floats, &Material::colors,
        &Material::textures}},
      {AssetKind::Shader, "", "A built-in shader program by name.", {&Shader::name}},
      {AssetKind::RenderTexture,
       "",
       "What a render target is made of.",
       {&RenderTexture::width, &RenderTexture::height, &RenderTexture::depth, &RenderTexture::format,
        &RenderTexture::filter, &RenderTexture::wrap, &RenderTexture::samples}},
      {AssetKind::AnimatorController, "", "Layers of states an Animator plays.", {&Animator::layers}},
      {AssetKind::AnimatorController,
       "layers[]",
       "One layer.",
       {&AnimatorLayer::name, &AnimatorLayer::states, &AnimatorLayer::defaultState}},
      {AssetKind::AnimatorController,
       "layers[].states[]",
       "One state of a layer.",
       {&AnimatorState::name, &AnimatorState::length, &AnimatorState::behaviours, &AnimatorState::transitions}},
      {AssetKind::AnimatorController,
       "layers[].states[].transitions[]",
       "A way out of a state.",
       {&AnimatorTransition::to, &AnimatorTransition::exitTime}},
      {AssetKind::SkeletonData, "", "The animations of a skeleton.", {&Skeleton::animations}},
      {AssetKind::SkeletonData,
       "animations[]",
       "One animation.",
       {&SkeletonAnimation::name, &SkeletonAnimation::length}},
  };
  return records;
}

}  // namespace Payload

}  // namespace Engine
