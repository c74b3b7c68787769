#pragma once

#include "engine/core/Error.h"

namespace Engine {

// An audio device that cannot be opened.
class AudioError : public Error {
 public:
  using Error::Error;
};

}  // namespace Engine
