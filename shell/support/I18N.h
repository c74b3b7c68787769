#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scene/Behaviour.h"

namespace Vestan::Support {

class I18NLoader;

// The game's current language and its table, class-wide; as a component on a UI element with a
// key, it fills the element once when it starts: a text with the table's text, an image with
// the language's variant of the picture (key, or key + "@" + language outside the default
// language, loaded with ".png"), a raw image likewise with a texture. Then it disables itself.
class I18N : public Engine::Behaviour {
 public:
  static constexpr std::string_view TypeName = "I18N";
  template <class V>
  static void Fields(V& v) {
    v("key", &I18N::key);
  }

  // The language whose table and pictures carry no suffix.
  static constexpr std::string_view defaultLanguage = "zh-cn";

  static const std::string& Language();
  // Switches the language, then loads its table (language/lang, or language@<lang>/lang). When
  // that table is missing or does not read, the default language's texts stand in (logged),
  // so the players see texts rather than keys; pictures still follow the language set.
  static void SetLanguage(const std::string& value);
  // The current table; none until the language is first set.
  static const I18NLoader* Table();

  std::string key;

  void Start() override;

 private:
  void Fill();

  static std::shared_ptr<I18NLoader> loader;
  static std::string lang;
  static const bool _registered;
};

}  // namespace Vestan::Support
