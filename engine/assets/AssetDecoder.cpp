#include "engine/assets/AssetDecoder.h"

#include <nlohmann/json.hpp>

#include "engine/assets/AnimatorController.h"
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

std::string Path(const std::string& parent, const std::string& key) {
  return parent.empty() ? key : parent + "." + key;
}

const Json* Member(const Json& object, const std::string& parent, const char* key, bool required) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    if (required) throw BadMember{Log::Format("'{0}' is missing", Path(parent, key))};
    return nullptr;
  }
  return &*it;
}

std::string String(const Json& o, const std::string& parent, const char* key, bool required,
                   std::string fallback = "") {
  const Json* v = Member(o, parent, key, required);
  if (!v) return fallback;
  if (!v->is_string()) throw BadMember{Log::Format("'{0}' must be a text", Path(parent, key))};
  return v->get<std::string>();
}

double Number(const Json& o, const std::string& parent, const char* key, bool required, double fallback = 0) {
  const Json* v = Member(o, parent, key, required);
  if (!v) return fallback;
  if (!v->is_number()) throw BadMember{Log::Format("'{0}' must be a number", Path(parent, key))};
  return v->get<double>();
}

int Integer(const Json& o, const std::string& parent, const char* key, bool required, int fallback = 0) {
  const Json* v = Member(o, parent, key, required);
  if (!v) return fallback;
  if (!v->is_number_integer() || v->get<int64_t>() < INT32_MIN || v->get<int64_t>() > INT32_MAX)
    throw BadMember{Log::Format("'{0}' must be a whole number", Path(parent, key))};
  return static_cast<int>(v->get<int64_t>());
}

const Json& Array(const Json& o, const std::string& parent, const char* key) {
  const Json* v = Member(o, parent, key, true);
  if (!v->is_array()) throw BadMember{Log::Format("'{0}' must be a list", Path(parent, key))};
  return *v;
}

const Json* OptionalArray(const Json& o, const std::string& parent, const char* key) {
  const Json* v = Member(o, parent, key, false);
  if (v && !v->is_array()) throw BadMember{Log::Format("'{0}' must be a list", Path(parent, key))};
  return v;
}

const Json* OptionalObject(const Json& o, const std::string& parent, const char* key) {
  const Json* v = Member(o, parent, key, false);
  if (v && !v->is_object()) throw BadMember{Log::Format("'{0}' must be an object", Path(parent, key))};
  return v;
}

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

const Json& Element(const Json& list, size_t i, const std::string& path) {
  if (!list[i].is_object()) throw BadMember{Log::Format("'{0}[{1}]' must be an object", path, i)};
  return list[i];
}

template <class E>
E Choice(const Json& o, const std::string& parent, const char* key,
         std::initializer_list<std::pair<const char*, E>> choices, E fallback) {
  const Json* v = Member(o, parent, key, false);
  if (!v) return fallback;
  if (v->is_string())
    for (const auto& [word, value] : choices)
      if (v->get<std::string>() == word) return value;
  std::string words;
  for (const auto& c : choices) words += (words.empty() ? "" : ", ") + std::string(c.first);
  throw BadMember{Log::Format("'{0}' must be one of {1}", Path(parent, key), words)};
}

class JsonDecoder {
 public:
  JsonDecoder(const std::string& name, const AssetDecoder::Resolver& resolve) : name_(name), resolve_(resolve) {}

  std::shared_ptr<Texture2D> TextureRef(const Json& o, const std::string& parent, const char* key) {
    std::string ref = String(o, parent, key, false);
    if (ref.empty()) return nullptr;
    return std::static_pointer_cast<Texture2D>(resolve_(ref, AssetKind::Texture2D));
  }

  std::shared_ptr<Sprite> SpriteOf(const Json& o, const std::string& parent, const std::string& defaultName,
                                   const std::shared_ptr<Texture2D>& defaultTexture) {
    std::string name = String(o, parent, "name", false, defaultName);
    auto texture = TextureRef(o, parent, "texture");
    if (!texture) texture = defaultTexture;
    Rect rect;
    if (const Json* r = Member(o, parent, "rect", false)) {
      auto v = Floats(*r, Path(parent, "rect"), 4);
      rect = {v[0], v[1], v[2], v[3]};
    } else if (texture) {
      rect = {0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    }
    Vector2 pivot{0.5f, 0.5f};
    if (const Json* p = Member(o, parent, "pivot", false)) {
      auto v = Floats(*p, Path(parent, "pivot"), 2);
      pivot = {v[0], v[1]};
    }
    float ppu = static_cast<float>(Number(o, parent, "pixelsPerUnit", false, 100));
    if (!(ppu > 0)) throw BadMember{Log::Format("'{0}' must be above 0", Path(parent, "pixelsPerUnit"))};
    auto sprite = std::make_shared<Sprite>(name, texture, rect, pivot, ppu);
    if (const Json* b = Member(o, parent, "border", false)) {
      auto v = Floats(*b, Path(parent, "border"), 4);
      for (float side : v)
        if (!(side >= 0)) throw BadMember{Log::Format("'{0}' must hold numbers of 0 or more", Path(parent, "border"))};
      sprite->SetBorder({v[0], v[1], v[2], v[3]});
    }
    sprite->SetAtlasTag(String(o, parent, "atlas", false));
    return sprite;
  }

  std::shared_ptr<Asset> DecodeSprite(const Json& o) {
    auto sprite = SpriteOf(o, "", name_, nullptr);
    if (!sprite->texture() && !sprite->atlasTag().empty()) SpriteAtlasManager::Bind(sprite);
    return sprite;
  }

  std::shared_ptr<Asset> DecodeAtlas(const Json& o) {
    std::string tag = String(o, "", "tag", true);
    auto texture = TextureRef(o, "", "texture");
    const Json& list = Array(o, "", "sprites");
    std::vector<std::shared_ptr<Sprite>> sprites;
    for (size_t i = 0; i < list.size(); ++i) {
      std::string path = Log::Format("sprites[{0}]", i);
      const Json& s = Element(list, i, "sprites");
      String(s, path, "name", true);
      sprites.push_back(SpriteOf(s, path, "", texture));
    }
    auto atlas = std::make_shared<SpriteAtlas>(name_, tag, std::move(sprites));
    SpriteAtlasManager::Register(atlas);
    return atlas;
  }

  std::shared_ptr<Asset> DecodeMaterial(const Json& o) {
    auto m = std::make_shared<Material>(String(o, "", "name", false, name_), String(o, "", "shader", true));
    if (const Json* c = Member(o, "", "color", false)) m->SetColor(ColorOf(*c, "color"));
    if (const Json* floats = OptionalObject(o, "", "floats"))
      for (const auto& [key, value] : floats->items()) {
        if (!value.is_number()) throw BadMember{Log::Format("'floats.{0}' must be a number", key)};
        m->SetFloat(key, value.get<float>());
      }
    if (const Json* colors = OptionalObject(o, "", "colors"))
      for (const auto& [key, value] : colors->items()) m->SetColor(key, ColorOf(value, "colors." + key));
    if (const Json* textures = OptionalObject(o, "", "textures"))
      for (const auto& [key, value] : textures->items()) {
        if (!value.is_string()) throw BadMember{Log::Format("'textures.{0}' must be an asset name", key)};
        m->SetTexture(key,
                      std::static_pointer_cast<Texture2D>(resolve_(value.get<std::string>(), AssetKind::Texture2D)));
      }
    return m;
  }

  std::shared_ptr<Asset> DecodeRenderTexture(const Json& o) {
    auto d = std::make_shared<RenderTextureDescription>(name_);
    d->width = Integer(o, "", "width", true);
    d->height = Integer(o, "", "height", true);
    if (d->width <= 0 || d->height <= 0 || d->width > Texture2D::kMaxSize || d->height > Texture2D::kMaxSize)
      throw BadMember{Log::Format("size {0}x{1} is outside 1-{2}", d->width, d->height, Texture2D::kMaxSize)};
    d->depth = Integer(o, "", "depth", false, 24);
    if (d->depth != 0 && d->depth != 16 && d->depth != 24) throw BadMember{"'depth' must be 0, 16 or 24"};
    d->format = Choice<RenderTextureFormat>(o, "", "format",
                                            {{"ARGB32", RenderTextureFormat::ARGB32},
                                             {"RGB565", RenderTextureFormat::RGB565},
                                             {"R8", RenderTextureFormat::R8},
                                             {"ARGBHalf", RenderTextureFormat::ARGBHalf}},
                                            RenderTextureFormat::ARGB32);
    d->filterMode = Choice<FilterMode>(
        o, "", "filter",
        {{"Point", FilterMode::Point}, {"Bilinear", FilterMode::Bilinear}, {"Trilinear", FilterMode::Trilinear}},
        FilterMode::Bilinear);
    d->wrapMode =
        Choice<TextureWrapMode>(o, "", "wrap", {{"Repeat", TextureWrapMode::Repeat}, {"Clamp", TextureWrapMode::Clamp}},
                                TextureWrapMode::Clamp);
    d->samples = Integer(o, "", "samples", false, 1);
    if (d->samples != 1 && d->samples != 2 && d->samples != 4 && d->samples != 8)
      throw BadMember{"'samples' must be 1, 2, 4 or 8"};
    return d;
  }

  std::shared_ptr<Asset> DecodeAnimator(const Json& o) {
    const Json& layersJson = Array(o, "", "layers");
    std::vector<AnimatorController::Layer> layers;
    for (size_t i = 0; i < layersJson.size(); ++i) {
      std::string lp = Log::Format("layers[{0}]", i);
      const Json& l = Element(layersJson, i, "layers");
      AnimatorController::Layer layer;
      layer.name = String(l, lp, "name", true);
      const Json& statesJson = Array(l, lp, "states");
      for (size_t j = 0; j < statesJson.size(); ++j) {
        std::string sp = Log::Format("{0}.states[{1}]", lp, j);
        const Json& s = Element(statesJson, j, lp + ".states");
        AnimatorController::State state;
        state.name = String(s, sp, "name", true);
        state.length = static_cast<float>(Number(s, sp, "length", false, 0));
        if (const Json* b = OptionalArray(s, sp, "behaviours"))
          for (const auto& type : *b) {
            if (!type.is_string()) throw BadMember{Log::Format("'{0}.behaviours' must list type names", sp)};
            state.behaviours.push_back(type.get<std::string>());
          }
        if (const Json* t = OptionalArray(s, sp, "transitions"))
          for (size_t k = 0; k < t->size(); ++k) {
            std::string tp = Log::Format("{0}.transitions[{1}]", sp, k);
            const Json& tj = Element(*t, k, sp + ".transitions");
            state.transitions.push_back(
                {String(tj, tp, "to", true), static_cast<float>(Number(tj, tp, "exitTime", false, 1))});
          }
        layer.states.push_back(std::move(state));
      }
      layer.defaultState = String(l, lp, "defaultState", false, layer.states.empty() ? "" : layer.states[0].name);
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
    const Json& list = Array(o, "", "animations");
    std::vector<SkeletonData::Animation> animations;
    for (size_t i = 0; i < list.size(); ++i) {
      std::string p = Log::Format("animations[{0}]", i);
      const Json& a = Element(list, i, "animations");
      animations.push_back({String(a, p, "name", true), static_cast<float>(Number(a, p, "length", true))});
    }
    return std::make_shared<SkeletonData>(name_, std::move(animations));
  }

 private:
  const std::string& name_;
  const AssetDecoder::Resolver& resolve_;
};
}  // namespace

std::shared_ptr<Asset> AssetDecoder::Decode(AssetKind kind, const std::string& name, std::vector<uint8_t> payload,
                                            const Resolver& resolve, std::string& error) {
  switch (kind) {
    case AssetKind::Text:
      return std::make_shared<TextAsset>(name, std::string(payload.begin(), payload.end()));
    case AssetKind::Texture2D: {
      std::span<const uint8_t> picture(payload);
      TextureSettings settings;
      if (!TextureSettings::Split(picture, settings, error)) return nullptr;
      auto texture = Texture2D::Decode(name, picture, error);
      if (texture) texture->wrapMode = settings.wrap;
      return texture;
    }
    case AssetKind::AudioClip:
      return AudioClip::Decode(name, payload, error);
    case AssetKind::Font:
      if (!Font::IsValidFont(payload, error)) return nullptr;
      return std::make_shared<Font>(name, std::move(payload));
    case AssetKind::BundleManifest:
      return BundleManifest::Decode(name, payload, error);
    default:
      break;
  }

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
        return std::make_shared<Shader>(String(json, "", "name", true));
      case AssetKind::RenderTexture:
        return decoder.DecodeRenderTexture(json);
      case AssetKind::ObjectTemplate:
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
  error = "unknown asset kind";
  return nullptr;
}

}  // namespace Engine
