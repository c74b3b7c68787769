#include "shell/ui/UIBindings.h"

#include <optional>
#include <string>

#include "engine/assets/Texture2D.h"
#include "engine/script/ClassBuilder.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "shell/script/ScriptEnum.h"
#include "shell/ui/Button.h"
#include "shell/ui/Check.h"
#include "shell/ui/CheckGroup.h"
#include "shell/ui/ScrollList.h"
#include "shell/views/ControllerScriptValue.h"

namespace Vestan::UI {

void UIBindings::Install(Engine::ScriptDomain& domain) {
  using Engine::ClassBuilder;

  BindScriptEnum<Orientation>(domain, "Vestan.UI.Orientation",
                              {{"Portrait", Orientation::Portrait}, {"Landscape", Orientation::Landscape}});

  // A label's text, so the script can show what it computes (news, counters, its own tables).
  ClassBuilder<Engine::Text>(domain, "Engine.Text")
      .Base<Engine::Behaviour>()
      .Property("text", &Engine::Text::GetText, &Engine::Text::SetText)
      .Property("fontSize", &Engine::Text::GetFontSize, &Engine::Text::SetFontSize);

  // A picture the script hands over, such as a video player's texture.
  ClassBuilder<Engine::RawImage>(domain, "Engine.RawImage")
      .Base<Engine::Behaviour>()
      .Property(
          "texture",
          [](const Engine::RawImage& r) { return std::dynamic_pointer_cast<Engine::Texture2D>(r.GetTexture()); },
          [](Engine::RawImage& r, std::shared_ptr<Engine::Texture2D> t) { r.SetTexture(std::move(t)); })
      .Property("uvRect", &Engine::RawImage::GetUVRect, &Engine::RawImage::SetUVRect);

  ClassBuilder<ScrollList>(domain, "Vestan.UI.ScrollList")
      .Base<Engine::Behaviour>()
      .Fields()
      .Event("handleRenderer", &ScrollList::handleRenderer)
      .Event("handleSelected", &ScrollList::handleSelected)
      .Property("ItemCount", &ScrollList::GetItemCount, &ScrollList::SetItemCount)
      .Property("SelectedIndex", &ScrollList::GetSelectedIndex, &ScrollList::SetSelectedIndex)
      .Method("OnPointerClick", &ScrollList::OnPointerClick);

  ClassBuilder<Button>(domain, "Vestan.UI.Button")
      .Base<Engine::Behaviour>()
      .Fields()
      .Property("Text", &Button::GetText,
                [](Button& b, const std::optional<std::string>& text) { b.SetText(text.value_or("")); })
      .Method("GetTextField", &Button::GetTextField);

  ClassBuilder<Check>(domain, "Vestan.UI.Check")
      .Base<Engine::Behaviour>()
      .Fields()
      // Switching goes through the toggle so its group and artwork follow.
      .Property("isOn", &Check::IsOn, &Check::SetIsOn)
      .Property("Text", &Check::GetText,
                [](Check& c, const std::optional<std::string>& text) { c.SetText(text.value_or("")); })
      .Method("GetTextField", &Check::GetTextField)
      .Method("AfterValueChanged", &Check::AfterValueChanged);

  ClassBuilder<CheckGroup>(domain, "Vestan.UI.CheckGroup")
      .Base<Engine::Behaviour>()
      .Fields()
      .Property("SelectedIndex", &CheckGroup::GetSelectedIndex, &CheckGroup::SetSelectedIndex);
}

}  // namespace Vestan::UI
