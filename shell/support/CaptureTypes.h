#pragma once

namespace Vestan::Support {

// Makes the easter egg "Egg", the frame counter "FPS" and "Screenshot" known to documents and
// the script by name. Calling it again does nothing new.
void RegisterCaptureTypes();

}  // namespace Vestan::Support
