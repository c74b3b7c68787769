#include "host/ShellTypes.h"

namespace Host {

void RegisterShellTypes() {}

}  // namespace Host
