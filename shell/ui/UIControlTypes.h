#pragma once

namespace Vestan::UI {

// Makes the list and label controls known to documents and the script by name:
// "ScrollList", "Vestan.UI.Button", "Check" and "CheckGroup". Calling it again does nothing new.
void RegisterUIControlTypes();

}  // namespace Vestan::UI
