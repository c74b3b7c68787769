#pragma once

#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace Engine {

// A text field. It takes the input focus when it becomes the current selection (pressing it
// selects it); the focus arrives at the end of that frame's updates, so handlers of the press
// that selected it still see it unfocused. Losing the selection ends editing at once.
class InputField : public Selectable {
 public:
  static constexpr std::string_view TypeName = "InputField";
  template <class V>
  static void Fields(V& v) {
    Selectable::Fields(v);
    v("text", &InputField::text_);
    v("textComponent", &InputField::textComponent_);
  }

  Event<std::string> onValueChanged;
  // Raised with the text when editing ends (the focus is lost).
  Event<std::string> onEndEdit;

  const std::string& GetText() const { return text_; }
  // Also shown in the text component; raises onValueChanged when the text changed.
  void SetText(std::string text);
  Text* GetTextComponent() const { return textComponent_.Get(); }
  void SetTextComponent(Text* text) { textComponent_ = text; }

  bool IsFocused() const { return focused_; }
  // Asks for the focus; it arrives in this frame's late update.
  void ActivateInputField();
  void DeactivateInputField();
  // The field that has the focus now; none when no field has it.
  static InputField* Focused();
  // Keyboard text typed into the focused field: added at its end (UTF-8).
  void TypeText(std::string_view utf8);
  // Removes the last character (a whole UTF-8 sequence).
  void DeleteBackward();

  void OnSelect(BaseEventData& eventData) override;
  void OnDeselect(BaseEventData& eventData) override;
  void OnDisable() override;
  void LateUpdate() override;

 private:
  std::string text_;
  Ref<Text> textComponent_;
  bool focused_ = false;
  bool activatePending_ = false;
};

}  // namespace Engine
