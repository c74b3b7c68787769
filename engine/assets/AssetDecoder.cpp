/*
 * Turns the payload bytes of one asset into an object of the kind its entry names. Decode hands
 * text, pictures, sound, fonts and manifests to code that takes raw bytes; the other kinds are
 * parsed as JSON, and JsonDecoder builds most of them from the parsed members. The small readers
 * at the top check a member against its PayloadMember declaration and throw BadMember with the
 * member's path, which Decode catches and returns as a null result with the message in error.
 * References to other assets go through the resolver the caller passes in, which may start further
 * decoding.
 */
#include "engine/assets/AssetDecoder.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/assets/AnimatorController.h"
#include "engine/assets/AssetName.h"
#include "engine/assets/AssetPayloads.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/Font.h"
#include "engine/assets/Material.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/RenderTextureDescription.h"
#include "engine/assets/Shader.h"
#include "engine/assets/SkeletonData.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/SpriteAtlas.h"
#include "engine/assets/SpriteAtlasManager.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/assets/TextureSettings.h"
#include "engine/core/Log.h"

namespace Engine {

namespace {
using Json = nlohmann::json;

// A payload member that is missing or of the wrong type; the message names its path.
struct BadMember {
  std::string message;
};

// Builds the path shown in error messages: "layers[0]" and "name" give "layers[0].name", and an
// empty parent, meaning the top level, gives "name".
std::string Path(const std::string& parent, const std::string& key) {
  return parent.empty() ? key : parent + "." + key;
}

// A JSON null counts as left out. The result points into the parsed document and is null just for
// an optional member, since a missing required one throws.
const Json* Member(const Json& object, const std::string& parent, const PayloadMember& m) {
  auto it = object.find(m.name);
  if (it == object.end() || it->is_null()) {
    if (m.required) throw BadMember{Log::Format("'{0}' is missing", Path(parent, std::string(m.name)))};
    return nullptr;
  }
  return &*it;
}

// The member, or its declared fallback when it is left out.
const Json& Value(const Json& object, const std::string& parent, const PayloadMember& m) {
  const Json* v = Member(object, parent, m);
  return v ? *v : m.fallback;
}

// Three sources in order: the member, the text fallback declared in m, then the caller's fallback.
// A member of another type throws instead of falling back.
std::string String(const Json& o, const std::string& parent, const PayloadMember& m, std::string fallback = "") {
  const Json* v = Member(o, parent, m);
  if (!v) return m.fallback.is_string() ? m.fallback.get<std::string>() : fallback;
  if (!v->is_string()) throw BadMember{Log::Format("'{0}' must be a text", Path(parent, std::string(m.name)))};
  return v->get<std::string>();
}

double Number(const Json& o, const std::string& parent, const PayloadMember& m) {
  const Json* v = Member(o, parent, m);
  if (!v) return m.fallback.is_number() ? m.fallback.get<double>() : 0;
  if (!v->is_number()) throw BadMember{Log::Format("'{0}' must be a number", Path(parent, std::string(m.name)))};
  return v->get<double>();
}

int Integer(const Json& o, const std::string& parent, const PayloadMember& m) {
  const Json* v = Member(o, parent, m);
  if (!v) return m.fallback.is_number_integer() ? m.fallback.get<int>() : 0;
  // The range is tested on 64 bits before the cast to int, and a value written as 2.0 is refused
  // because the parser stores it as a floating-point number.
  if (!v->is_number_integer() || v->get<int64_t>() < INT32_MIN || v->get<int64_t>() > INT32_MAX)
    throw BadMember{Log::Format("'{0}' must be a whole number", Path(parent, std::string(m.name)))};
  const int value = static_cast<int>(v->get<int64_t>());
  if (!m.allowed.empty() && std::find(m.allowed.begin(), m.allowed.end(), value) == m.allowed.end())
    throw BadMember{Log::Format("'{0}' must be {1}", Path(parent, std::string(m.name)), m.AllowedText())};
  return value;
}

// For required members: Member then throws when the list is missing, so v is not null here. An
// empty list passes.
const Json& Array(const Json& o, const std::string& parent, const PayloadMember& m) {
  const Json* v = Member(o, parent, m);
  if (!v->is_array()) throw BadMember{Log::Format("'{0}' must be a list", Path(parent, std::string(m.name)))};
  return *v;
}

const Json* OptionalArray(const Json& o, const std::string& parent, const PayloadMember& m) {
  const Json* v = Member(o, parent, m);
  if (v && !v->is_array()) throw BadMember{Log::Format("'{0}' must be a list", Path(parent, std::string(m.name)))};
  return v;
}

const Json* OptionalObject(const Json& o, const std::string& parent, const PayloadMember& m) {
  const Json* v = Member(o, parent, m);
  if (v && !v->is_object()) throw BadMember{Log::Format("'{0}' must be an object", Path(parent, std::string(m.name)))};
  return v;
}

// The count has to match exactly, so callers can index the result without a size test.
std::vector<float> Floats(const Json& v, const std::string& path, size_t count) {
  if (!v.is_array() || v.size() != count)
    throw BadMember{Log::Format("'{0}' must be a list of {1} numbers", path, count)};
  std::vector<float> out;
  for (const auto& e : v) {
    if (!e.is_number()) throw BadMember{Log::Format("'{0}' must be a list of {1} numbers", path, count)};
    out.push_back(e.get<float>());
  }
  return out;
}

Color ColorOf(const Json& v, const std::string& path) {
  auto c = Floats(v, path, 4);
  return {c[0], c[1], c[2], c[3]};
}

// i must be below the size of the list. path is the list's own path, so item 2 of "sprites" is
// reported as 'sprites[2]'.
const Json& Element(const Json& list, size_t i, const std::string& path) {
  if (!list[i].is_object()) throw BadMember{Log::Format("'{0}[{1}]' must be an object", path, i)};
  return list[i];
}

// A member of words; its choices are in the order of E's values.
template <class E>
E Choice(const Json& o, const std::string& parent, const PayloadMember& m) {
  // The word at index 1 becomes the enum value 1. The fallback of a left-out member is matched the
  // same way, so it has to be one of the choices too.
  const Json& v = Value(o, parent, m);
  if (v.is_string())
    for (size_t i = 0; i < m.choices.size(); ++i)
      if (v.get<std::string>() == m.choices[i]) return static_cast<E>(i);
  throw BadMember{Log::Format("'{0}' must be one of {1}", Path(parent, std::string(m.name)), m.ChoicesText())};
}

// Builds assets whose payload is a JSON object. It keeps references to the name and the resolver,
// so it must not outlive the Decode call that made it.
class JsonDecoder {
 public:
  JsonDecoder(const std::string& name, const AssetDecoder::Resolver& resolve) : name_(name), resolve_(resolve) {}

  // Null when no texture is named or the resolver finds none. The static cast relies on the
  // resolver returning an asset of the kind it was asked for.
  std::shared_ptr<Texture2D> TextureRef(const Json& o, const std::string& parent, const PayloadMember& m) {
    std::string ref = String(o, parent, m);
    if (ref.empty()) return nullptr;
    return std::static_pointer_cast<Texture2D>(resolve_(ref, AssetKind::Texture2D));
  }

  // Shared by single sprites and atlas entries. They differ in the fallbacks: a single sprite
  // takes the asset's name and no texture, an atlas entry an empty name and the atlas texture.
  std::shared_ptr<Sprite> SpriteOf(const Json& o, const std::string& parent, const std::string& defaultName,
                                   const std::shared_ptr<Texture2D>& defaultTexture) {
    using S = Payload::Sprite;
    std::string name = String(o, parent, S::name, defaultName);
    auto texture = TextureRef(o, parent, S::texture);
    if (!texture) texture = defaultTexture;
    Rect rect;
    if (const Json* r = Member(o, parent, S::rect)) {
      auto v = Floats(*r, Path(parent, "rect"), 4);
      rect = {v[0], v[1], v[2], v[3]};
    } else if (texture) {
      // Without a rect the sprite covers its texture, so 256 by 128 pixels give (0, 0, 256, 128);
      // with no texture either, rect stays as constructed.
      rect = {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    }
    auto p = Floats(Value(o, parent, S::pivot), Path(parent, "pivot"), 2);
    Vector2 pivot{p[0], p[1]};
    float ppu = static_cast<float>(Number(o, parent, S::pixelsPerUnit));
    // Tested after the cast to float, so a tiny number that rounds to 0 as a float is refused as
    // well.
    if (!(ppu > 0)) throw BadMember{Log::Format("'{0}' must be above 0", Path(parent, "pixelsPerUnit"))};
    auto sprite = std::make_shared<Sprite>(name, texture, rect, pivot, ppu);
    if (const Json* b = Member(o, parent, S::border)) {
      auto v = Floats(*b, Path(parent, "border"), 4);
      for (float side : v)
        if (!(side >= 0)) throw BadMember{Log::Format("'{0}' must hold numbers of 0 or more", Path(parent, "border"))};
      sprite->SetBorder({v[0], v[1], v[2], v[3]});
    }
    sprite->SetAtlasTag(String(o, parent, S::atlas));
    return sprite;
  }

  std::shared_ptr<Asset> DecodeSprite(const Json& o) {
    auto sprite = SpriteOf(o, "", name_, nullptr);
    // A sprite without a texture that carries an atlas tag is handed to SpriteAtlasManager, where
    // DecodeAtlas registers atlases. One without a tag is returned as it is.
    if (!sprite->texture() && !sprite->atlasTag().empty()) SpriteAtlasManager::Bind(sprite);
    return sprite;
  }

  std::shared_ptr<Asset> DecodeAtlas(const Json& o) {
    using A = Payload::SpriteAtlas;
    std::string tag = String(o, "", A::tag);
    auto texture = TextureRef(o, "", A::texture);
    const Json& list = Array(o, "", A::sprites);
    std::vector<std::shared_ptr<Sprite>> sprites;
    for (size_t i = 0; i < list.size(); ++i) {
      std::string path = Log::Format("sprites[{0}]", i);
      const Json& s = Element(list, i, "sprites");
      // Run for its check alone, with the result dropped: it applies the atlas entry's own
      // declaration of the name, before SpriteOf reads the name with an empty fallback.
      String(s, path, Payload::AtlasSprite::name);
      sprites.push_back(SpriteOf(s, path, "", texture));
    }
    auto atlas = std::make_shared<SpriteAtlas>(name_, tag, std::move(sprites));
    // Reached after the last sprite has decoded, so a bad entry throws before the manager hears of
    // the atlas.
    SpriteAtlasManager::Register(atlas);
    return atlas;
  }

  std::shared_ptr<Asset> DecodeMaterial(const Json& o) {
    using M = Payload::Material;
    auto m = std::make_shared<Material>(String(o, "", M::name, name_), String(o, "", M::shader));
    if (const Json* c = Member(o, "", M::color)) m->SetColor(ColorOf(*c, "color"));
    if (const Json* floats = OptionalObject(o, "", M::floats))
      for (const auto& [key, value] : floats->items()) {
        if (!value.is_number()) throw BadMember{Log::Format("'floats.{0}' must be a number", key)};
        m->SetFloat(key, value.get<float>());
      }
    if (const Json* colors = OptionalObject(o, "", M::colors))
      for (const auto& [key, value] : colors->items()) m->SetColor(key, ColorOf(value, "colors." + key));
    if (const Json* textures = OptionalObject(o, "", M::textures))
      for (const auto& [key, value] : textures->items()) {
        if (!value.is_string()) throw BadMember{Log::Format("'textures.{0}' must be an asset name", key)};
        // A texture that does not resolve is passed to SetTexture as a null pointer instead of
        // being reported as a bad member.
        m->SetTexture(key,
                      std::static_pointer_cast<Texture2D>(resolve_(value.get<std::string>(), AssetKind::Texture2D)));
      }
    return m;
  }

  std::shared_ptr<Asset> DecodeRenderTexture(const Json& o) {
    using R = Payload::RenderTexture;
    auto d = std::make_shared<RenderTextureDescription>(name_);
    d->width = Integer(o, "", R::width);
    d->height = Integer(o, "", R::height);
    if (d->width <= 0 || d->height <= 0 || d->width > Texture2D::kMaxSize || d->height > Texture2D::kMaxSize)
      throw BadMember{Log::Format("size {0}x{1} is outside 1-{2}", d->width, d->height, Texture2D::kMaxSize)};
    d->depth = Integer(o, "", R::depth);
    d->format = Choice<RenderTextureFormat>(o, "", R::format);
    d->filterMode = Choice<FilterMode>(o, "", R::filter);
    d->wrapMode = Choice<TextureWrapMode>(o, "", R::wrap);
    d->samples = Integer(o, "", R::samples);
    return d;
  }

  // Reads a layer's states in full before checking the names they refer to, because a transition
  // may lead to a state later in the list.
  std::shared_ptr<Asset> DecodeAnimator(const Json& o) {
    using L = Payload::AnimatorLayer;
    using S = Payload::AnimatorState;
    using T = Payload::AnimatorTransition;
    const Json& layersJson = Array(o, "", Payload::Animator::layers);
    std::vector<AnimatorController::Layer> layers;
    for (size_t i = 0; i < layersJson.size(); ++i) {
      std::string lp = Log::Format("layers[{0}]", i);
      const Json& l = Element(layersJson, i, "layers");
      AnimatorController::Layer layer;
      layer.name = String(l, lp, L::name);
      const Json& statesJson = Array(l, lp, L::states);
      for (size_t j = 0; j < statesJson.size(); ++j) {
        std::string sp = Log::Format("{0}.states[{1}]", lp, j);
        const Json& s = Element(statesJson, j, lp + ".states");
        AnimatorController::State state;
        state.name = String(s, sp, S::name);
        state.length = static_cast<float>(Number(s, sp, S::length));
        if (const Json* b = OptionalArray(s, sp, S::behaviours))
          for (const auto& type : *b) {
            if (!type.is_string()) throw BadMember{Log::Format("'{0}.behaviours' must list type names", sp)};
            state.behaviours.push_back(type.get<std::string>());
          }
        if (const Json* t = OptionalArray(s, sp, S::transitions))
          for (size_t k = 0; k < t->size(); ++k) {
            std::string tp = Log::Format("{0}.transitions[{1}]", sp, k);
            const Json& tj = Element(*t, k, sp + ".transitions");
            state.transitions.push_back({String(tj, tp, T::to), static_cast<float>(Number(tj, tp, T::exitTime))});
          }
        layer.states.push_back(std::move(state));
      }
      // The caller's fallback is the first state's name. For a layer without states that fallback
      // is empty, and the test below lets an empty default through.
      layer.defaultState = String(l, lp, L::defaultState, layer.states.empty() ? "" : layer.states[0].name);
      if (!layer.defaultState.empty() && !layer.FindState(layer.defaultState))
        throw BadMember{Log::Format("'{0}.defaultState' names no state of the layer", lp)};
      for (const auto& st : layer.states)
        for (const auto& tr : st.transitions)
          if (!layer.FindState(tr.to))
            throw BadMember{Log::Format("state '{0}' of layer '{1}' has a transition to unknown state '{2}'", st.name,
                                        layer.name, tr.to)};
      layers.push_back(std::move(layer));
    }
    return std::make_shared<AnimatorController>(name_, std::move(layers));
  }

  std::shared_ptr<Asset> DecodeSkeleton(const Json& o) {
    using A = Payload::SkeletonAnimation;
    const Json& list = Array(o, "", Payload::Skeleton::animations);
    std::vector<SkeletonData::Animation> animations;
    for (size_t i = 0; i < list.size(); ++i) {
      std::string p = Log::Format("animations[{0}]", i);
      const Json& a = Element(list, i, "animations");
      animations.push_back({String(a, p, A::name), static_cast<float>(Number(a, p, A::length))});
    }
    return std::make_shared<SkeletonData>(name_, std::move(animations));
  }

 private:
  const std::string& name_;
  const AssetDecoder::Resolver& resolve_;
};
// The fallback fonts being resolved on this thread: a fallback that names one of them (a cycle)
// is left out instead of loading it again and again, and chains end a few fonts deep.
thread_local std::vector<std::string> fallbacksResolving;
constexpr size_t kMaxFallbackDepth = 4;

// DecodePayload gives the fallback names and the font's bytes; both it and IsValidFont must
// succeed before a fallback is loaded, so a broken font starts no further loads.
std::shared_ptr<Asset> DecodeFont(const std::string& name, std::span<const uint8_t> payload,
                                  const AssetDecoder::Resolver& resolve, std::string& error) {
  std::vector<std::string> names;
  std::span<const uint8_t> bytes;
  if (!Font::DecodePayload(payload, names, bytes, error) || !Font::IsValidFont(bytes, error)) return nullptr;
  std::vector<std::shared_ptr<Font>> fallbacks;
  for (const std::string& fallback : names) {
    const std::string lower = AssetName::Lower(fallback);
    // Skipping is silent. If a lists b and b lists a, loading a puts b on the list, loading b puts
    // a on it, and the inner load of a finds b there and leaves it out. With four names on the
    // list, a fifth is not added.
    if (fallbacksResolving.size() >= kMaxFallbackDepth ||
        std::find(fallbacksResolving.begin(), fallbacksResolving.end(), lower) != fallbacksResolving.end())
      continue;
    // The name stays on the list while resolve runs, because resolve may come back into DecodeFont
    // on this thread and read the list.
    fallbacksResolving.push_back(lower);
    auto font = std::dynamic_pointer_cast<Font>(resolve(lower, AssetKind::Font));
    fallbacksResolving.pop_back();
    if (font)
      fallbacks.push_back(std::move(font));
    else
      Log::WarningFormat("Font {0}: its fallback font {1} is missing", name, fallback);
  }
  return std::make_shared<Font>(name, std::vector<uint8_t>(bytes.begin(), bytes.end()), std::move(fallbacks));
}
}  // namespace

std::shared_ptr<Asset> AssetDecoder::Decode(AssetKind kind, const std::string& name, std::vector<uint8_t> payload,
                                            const Resolver& resolve, std::string& error) {
  switch (kind) {
    case AssetKind::Text:
      return std::make_shared<TextAsset>(name, std::string(payload.begin(), payload.end()));
    case AssetKind::Texture2D: {
      std::span<const uint8_t> picture(payload);
      TextureSettings settings;
      // Split takes the span by reference and runs first, since Texture2D::Decode works on the
      // span as Split leaves it.
      if (!TextureSettings::Split(picture, settings, error)) return nullptr;
      auto texture = Texture2D::Decode(name, picture, error);
      if (texture) texture->wrapMode = settings.wrap;
      return texture;
    }
    case AssetKind::AudioClip:
      return AudioClip::Decode(name, payload, error);
    case AssetKind::Font:
      return DecodeFont(name, payload, resolve, error);
    case AssetKind::BundleManifest:
      return BundleManifest::Decode(name, payload, error);
    default:
      break;
  }

  // With false as the last argument the parser reports bad text as a discarded value instead of
  // throwing, so this call can stay outside the try.
  Json json = Json::parse(payload.begin(), payload.end(), nullptr, false);
  if (json.is_discarded()) {
    error = "the payload is not valid JSON";
    return nullptr;
  }
  if (!json.is_object()) {
    error = "the payload is not a JSON object";
    return nullptr;
  }
  JsonDecoder decoder(name, resolve);
  try {
    switch (kind) {
      case AssetKind::Sprite:
        return decoder.DecodeSprite(json);
      case AssetKind::SpriteAtlas:
        return decoder.DecodeAtlas(json);
      case AssetKind::Material:
        return decoder.DecodeMaterial(json);
      case AssetKind::Shader:
        // The shader takes its name from the payload rather than from the name argument.
        return std::make_shared<Shader>(String(json, "", Payload::Shader::name));
      case AssetKind::RenderTexture:
        return decoder.DecodeRenderTexture(json);
      case AssetKind::ObjectTemplate:
        // The whole document moves into the template; its members are not checked here.
        return std::make_shared<ObjectTemplate>(name, std::move(json));
      case AssetKind::AnimatorController:
        return decoder.DecodeAnimator(json);
      case AssetKind::SkeletonData:
        return decoder.DecodeSkeleton(json);
      default:
        break;
    }
  } catch (const BadMember& bad) {
    error = bad.message;
    return nullptr;
  } catch (const Json::exception& e) {
    error = Log::Format("bad value ({0})", e.what());
    return nullptr;
  }
  // A kind with no case arrives here after its payload has parsed as a JSON object.
  error = "unknown asset kind";
  return nullptr;
}

}  // namespace Engine
