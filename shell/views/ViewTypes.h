#pragma once

namespace Vestan {

// Makes the view types known by name: the components "View", "Trigger", "VideoTrigger" and
// "ControlledObject" to documents and the script, and the state behaviour "ExitMachine" to
// animator controllers. Calling it again does nothing new.
void RegisterViewTypes();

}  // namespace Vestan
