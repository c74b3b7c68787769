#pragma once

namespace Engine {

// Makes the UI types known to documents and scripts by name: "UIRect" (as a transform type),
// "Canvas", "Text", "Image", "RawImage", "Mask", "Selectable", "Button", "Toggle",
// "ToggleGroup", "Slider", "ScrollRect", "InputField", "EventSystem", "PointerModule".
void RegisterUITypes();

}  // namespace Engine
