/*
 * Hands each UI component type to the ComponentRegistry, with one Register call per type, so that
 * they can be found by name.
 */
#include "engine/ui/UITypes.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Mask.h"
#include "engine/ui/PointerModule.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/UIRect.h"

namespace Engine {

// A new UI component needs its header included above and its own line here before documents and
// scripts can name it. RectMask2D and CanvasScaler are registered along with the types listed in
// the header.
void RegisterUITypes() {
  ComponentRegistry::Register<UIRect>();
  ComponentRegistry::Register<Canvas>();
  ComponentRegistry::Register<Text>();
  ComponentRegistry::Register<Image>();
  ComponentRegistry::Register<RawImage>();
  ComponentRegistry::Register<Mask>();
  ComponentRegistry::Register<RectMask2D>();
  ComponentRegistry::Register<CanvasScaler>();
  ComponentRegistry::Register<Selectable>();
  ComponentRegistry::Register<Button>();
  ComponentRegistry::Register<Toggle>();
  ComponentRegistry::Register<ToggleGroup>();
  ComponentRegistry::Register<Slider>();
  ComponentRegistry::Register<ScrollRect>();
  ComponentRegistry::Register<InputField>();
  ComponentRegistry::Register<EventSystem>();
  ComponentRegistry::Register<PointerModule>();
}

}  // namespace Engine
