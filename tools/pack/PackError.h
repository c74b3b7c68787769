#pragma once

#include "engine/core/Error.h"

namespace Vestan::Pack {

// Anything that stops a pack run: a bad configuration, a missing or unreadable source, an asset
// in no bundle, a dependency cycle, a pack the formats cannot address.
class PackError : public Engine::Error {
 public:
  using Engine::Error::Error;
};

}  // namespace Vestan::Pack
