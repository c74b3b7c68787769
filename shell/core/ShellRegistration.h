#pragma once

namespace Vestan {

// Shell-wide registrations, made once at start (before scenes are loaded and before the JSON
// hooks are used); calling them again does nothing new.

// The shell's component types that scenes, templates and the script create by name.
void RegisterComponentTypes();
// The record types the JSON object mapper reads and writes (Utils::JsonMapper).
void RegisterJsonTypes();

}  // namespace Vestan
