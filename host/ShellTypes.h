#pragma once

namespace Host {

// Registers every component type that scene documents may name, engine's and shell's.
void RegisterShellTypes();

}  // namespace Host
