/*
 * Gives the script its view of layout rectangles, drawn graphics and the shell's own controls, all
 * registered on one domain in a single pass. Declared fields go over in bulk through Fields(),
 * while properties run C++ getters and setters, so a write that has to do more than store a value
 * can do it. Engine.Graphic is registered before Image, Text and RawImage, which name it as their
 * base, and the enums come ahead of Text and ScrollList. A raw image's texture reads as none when
 * the texture it holds is not a Texture2D, because the getter casts dynamically.
 */
#include "shell/ui/UIBindings.h"

#include <optional>
#include <string>

#include "engine/assets/Texture2D.h"
#include "engine/script/ClassBuilder.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "shell/script/ScriptEnum.h"
#include "shell/ui/Button.h"
#include "shell/ui/Check.h"
#include "shell/ui/CheckGroup.h"
#include "shell/ui/ScrollList.h"
#include "shell/views/ControllerScriptValue.h"

namespace Vestan::UI {

// The script sees only what is listed here or visited by a type's Fields function. A new C++
// getter, setter or method on these classes stays invisible to it until it gets its own entry
// under the name the script will use.
void UIBindings::Install(Engine::ScriptDomain& domain) {
  using Engine::ClassBuilder;

  // Enum names are paired with their values by hand, so a new enumerator needs a new pair here
  // before the script can name it.
  BindScriptEnum<Orientation>(domain, "Vestan.UI.Orientation",
                              {{"Portrait", Orientation::Portrait}, {"Landscape", Orientation::Landscape}});

  // Laying out: every setter places the rectangle again (and its children).
  ClassBuilder<Engine::UIRect>(domain, "Engine.UIRect")
      .Base<Engine::Transform>()
      .Property("anchorMin", &Engine::UIRect::GetAnchorMin, &Engine::UIRect::SetAnchorMin)
      .Property("anchorMax", &Engine::UIRect::GetAnchorMax, &Engine::UIRect::SetAnchorMax)
      .Property("anchoredPosition", &Engine::UIRect::GetAnchoredPosition, &Engine::UIRect::SetAnchoredPosition)
      .Property("sizeDelta", &Engine::UIRect::GetSizeDelta, &Engine::UIRect::SetSizeDelta)
      .Property("pivot", &Engine::UIRect::GetPivot, &Engine::UIRect::SetPivot)
      .Property("offsetMin", &Engine::UIRect::GetOffsetMin, &Engine::UIRect::SetOffsetMin)
      .Property("offsetMax", &Engine::UIRect::GetOffsetMax, &Engine::UIRect::SetOffsetMax)
      .Property("rect", &Engine::UIRect::GetRect);

  // The drawn state is read every frame, so the declared fields are plain values to the script.
  ClassBuilder<Engine::Graphic>(domain, "Engine.Graphic").Base<Engine::Behaviour>().Fields();
  // Adds no properties of its own: what Image shares with other graphics comes through the
  // Engine.Graphic base.
  ClassBuilder<Engine::Image>(domain, "Engine.Image").Base<Engine::Graphic>().Fields();
  BindScriptEnum<Engine::TextAnchor>(domain, "Engine.TextAnchor",
                                     {{"UpperLeft", Engine::TextAnchor::UpperLeft},
                                      {"UpperCenter", Engine::TextAnchor::UpperCenter},
                                      {"UpperRight", Engine::TextAnchor::UpperRight},
                                      {"MiddleLeft", Engine::TextAnchor::MiddleLeft},
                                      {"MiddleCenter", Engine::TextAnchor::MiddleCenter},
                                      {"MiddleRight", Engine::TextAnchor::MiddleRight},
                                      {"LowerLeft", Engine::TextAnchor::LowerLeft},
                                      {"LowerCenter", Engine::TextAnchor::LowerCenter},
                                      {"LowerRight", Engine::TextAnchor::LowerRight}});
  // Both wrap enums have an "Overflow", but they are separate C++ types under separate script
  // names, so the horizontal and vertical values are bound apart.
  BindScriptEnum<Engine::HorizontalWrapMode>(
      domain, "Engine.HorizontalWrapMode",
      {{"Wrap", Engine::HorizontalWrapMode::Wrap}, {"Overflow", Engine::HorizontalWrapMode::Overflow}});
  BindScriptEnum<Engine::VerticalWrapMode>(
      domain, "Engine.VerticalWrapMode",
      {{"Truncate", Engine::VerticalWrapMode::Truncate}, {"Overflow", Engine::VerticalWrapMode::Overflow}});
  // A label, so the script can show what it computes (news, counters, its own tables).
  ClassBuilder<Engine::Text>(domain, "Engine.Text").Base<Engine::Graphic>().Fields();

  // A picture the script hands over, such as a video player's texture.
  ClassBuilder<Engine::RawImage>(domain, "Engine.RawImage")
      .Base<Engine::Graphic>()
      .Property(
          "texture",
          [](const Engine::RawImage& r) { return std::dynamic_pointer_cast<Engine::Texture2D>(r.GetTexture()); },
          [](Engine::RawImage& r, std::shared_ptr<Engine::Texture2D> t) { r.SetTexture(std::move(t)); })
      .Property("uvRect", &Engine::RawImage::GetUVRect, &Engine::RawImage::SetUVRect);

  // The script base is Behaviour although the C++ parent is ToggleGroup; the group's declared
  // fields still belong to the list, since ScrollList::Fields visits them first. Two routes lead
  // to the count: num is the plain field, while ItemCount calls SetItemCount, which also renders
  // the visible items again. SelectedIndex likewise goes through a setter that clamps to the
  // items.
  ClassBuilder<ScrollList>(domain, "Vestan.UI.ScrollList")
      .Base<Engine::Behaviour>()
      .Fields()
      .Event("handleRenderer", &ScrollList::handleRenderer)
      .Event("handleSelected", &ScrollList::handleSelected)
      .Property("ItemCount", &ScrollList::GetItemCount, &ScrollList::SetItemCount)
      .Property("SelectedIndex", &ScrollList::GetSelectedIndex, &ScrollList::SetSelectedIndex)
      .Method("OnPointerClick", &ScrollList::OnPointerClick);

  // The Text setter takes an optional string, so an absent text from the script clears the label
  // to "" instead of needing a check in SetText.
  ClassBuilder<Button>(domain, "Vestan.UI.Button")
      .Base<Engine::Behaviour>()
      .Fields()
      .Property("Text", &Button::GetText,
                [](Button& b, const std::optional<std::string>& text) { b.SetText(text.value_or("")); })
      .Method("GetTextField", &Button::GetTextField);

  // Text treats an absent value as "" in the same way as the button's.
  ClassBuilder<Check>(domain, "Vestan.UI.Check")
      .Base<Engine::Behaviour>()
      .Fields()
      // Switching goes through the toggle so its group and artwork follow.
      .Property("isOn", &Check::IsOn, &Check::SetIsOn)
      .Property("Text", &Check::GetText,
                [](Check& c, const std::optional<std::string>& text) { c.SetText(text.value_or("")); })
      .Method("GetTextField", &Check::GetTextField)
      .Method("AfterValueChanged", &Check::AfterValueChanged);

  // The selection is a property rather than a plain field, so a script write passes through
  // SetSelectedIndex.
  ClassBuilder<CheckGroup>(domain, "Vestan.UI.CheckGroup")
      .Base<Engine::Behaviour>()
      .Fields()
      .Property("SelectedIndex", &CheckGroup::GetSelectedIndex, &CheckGroup::SetSelectedIndex);
}

}  // namespace Vestan::UI
