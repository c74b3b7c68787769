#pragma once

namespace Vestan::Support {

// Makes the support component types known to documents and the script by name: "I18N",
// "AudioPlayer" and the presentation helpers ("MaterialSetter", "Moving3D", "MobileLowEnd", ...).
// Calling it again does nothing new.
void RegisterSupportTypes();

}  // namespace Vestan::Support
