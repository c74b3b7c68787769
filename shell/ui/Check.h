#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "shell/views/Trigger.h"

namespace Vestan::UI {

// The toolkit's toggle with a label, on/off artwork switched by child names ("on..." shown
// when on, "un..." when off), and clicks left to its trigger when that trigger is an item of
// a list (the list's selection switches it) or is ending a drag.
class Check : public Engine::Toggle {
 public:
  static constexpr std::string_view TypeName = "Check";
  template <class V>
  static void Fields(V& v) {
    Engine::Toggle::Fields(v);
    v("textField", &Check::textField);
    v("trigger", &Check::trigger);
  }

  Engine::Ref<Engine::Text> textField;
  // The trigger on the same object, found before the first frame.
  Engine::Ref<Trigger> trigger;

  Engine::Text* GetTextField();
  std::optional<std::string> GetText();
  void SetText(const std::string& text);

  // Shows the children named "on..." exactly when value is true, "un..." exactly when false.
  void AfterValueChanged(bool value);

  void OnPointerClick(Engine::PointerEventData& eventData) override;
  void Start() override;
  void OnDestroy() override;
};

}  // namespace Vestan::UI
