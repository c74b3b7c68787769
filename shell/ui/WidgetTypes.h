#pragma once

namespace Vestan::UI {

// Makes the widget component types known to documents and the script by name:
// "FlowLayoutGroup", "RectRelation", "PaintingBoard", "ClickPlay", and the engine's
// "SkeletonGraphic" that click-to-play animates. Calling it again does nothing new.
void RegisterWidgetTypes();

}  // namespace Vestan::UI
