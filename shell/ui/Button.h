#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace Vestan::UI {

// The toolkit's push button with a label the script reads and writes.
class Button : public Engine::Button {
 public:
  // "Button" is the toolkit's own.
  static constexpr std::string_view TypeName = "Vestan.UI.Button";
  template <class V>
  static void Fields(V& v) {
    Engine::Button::Fields(v);
    v("textField", &Button::textField);
  }

  Engine::Ref<Engine::Text> textField;

  // The label: textField, else the first text on the object or its active descendants (kept).
  Engine::Text* GetTextField();
  // None without a label; writing without one does nothing.
  std::optional<std::string> GetText();
  void SetText(const std::string& text);
};

}  // namespace Vestan::UI
