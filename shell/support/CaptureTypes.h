#pragma once

namespace Vestan::Support {

// Makes the easter egg "Egg" and the frame counter "FPS" known to documents and the script by
// name. Calling it again does nothing new.
void RegisterCaptureTypes();

}  // namespace Vestan::Support
