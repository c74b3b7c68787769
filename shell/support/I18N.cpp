/*
 * Keeps one language and one text table for the whole class and lets each component fill its UI
 * element from them. SetLanguage has to run before a component starts: Start uses whatever table
 * is current, and a later switch does not refill the element.
 */
#include "shell/support/I18N.h"

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "shell/core/Loader.h"
#include "shell/support/I18NLoader.h"

namespace Vestan::Support {

using Engine::Log;

std::shared_ptr<I18NLoader> I18N::loader;
std::string I18N::lang(I18N::defaultLanguage);

const bool I18N::_registered = Engine::ResetRegistry::Add("I18N", [] {
  loader.reset();
  lang = std::string(defaultLanguage);
});

const std::string& I18N::Language() { return lang; }

void I18N::SetLanguage(const std::string& value) {
  lang = value;
  auto table = std::make_shared<I18NLoader>(I18NLoader::Get("language", value, "lang"));
  // The fallback is tried only where it names another table; for the default or an empty language
  // Get already chose the plain folder. If it fails too, the unloaded table stays and lookups
  // return their keys.
  if (!table->IsLoaded() && value != defaultLanguage && !value.empty()) {
    auto fallback = std::make_shared<I18NLoader>(I18NLoader::Get("language", std::nullopt, "lang"));
    if (fallback->IsLoaded()) {
      Log::WarningFormat("[I18N] {0}: the texts of {1} stand in", value, defaultLanguage);
      table = std::move(fallback);
    }
  }
  loader = std::move(table);
}

const I18NLoader* I18N::Table() { return loader.get(); }

void I18N::Start() {
  try {
    // An exception from a load is logged here with object and key, so the component is still
    // disabled below.
    Fill();
  } catch (const std::exception& e) {
    Log::ErrorFormat("[I18N] cannot fill '{0}' with {1}: {2}", GetSceneObject()->GetName(), key, e.what());
  }
  SetEnabled(false);
}

void I18N::Fill() {
  if (!loader || key.empty()) return;
  Engine::SceneObject* element = GetSceneObject();
  auto* graphic = element->GetComponent<Engine::Graphic>();
  if (!graphic) return;
  if (auto* text = dynamic_cast<Engine::Text*>(graphic)) {
    text->SetText(loader->Load(key));
    return;
  }
  std::string picture = key;
  // With key "ui/logo" and language "en" the picture is "ui/logo@en".
  if (lang != defaultLanguage) picture += "@" + lang;
  if (auto* image = dynamic_cast<Engine::Image*>(graphic)) {
    image->SetSprite(Core::Loader::LoadSprite(picture, ".png"));
  } else if (auto* raw = dynamic_cast<Engine::RawImage*>(graphic)) {
    raw->SetTexture(Core::Loader::LoadTexture2D(picture, ".png"));
  }
}

}  // namespace Vestan::Support
