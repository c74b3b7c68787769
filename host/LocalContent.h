#pragma once

#include <string>

namespace Host {

// The content as it stands on the device, without asking the update server: the packs that the
// installed manifest (the data folder's update.txt) lists, else those of the shipped manifest.
class LocalContent {
 public:
  // Mounts them in the content store and returns the manifest's path; throws std::runtime_error
  // with the reason (no manifest, an unreadable one, a listed pack that is missing or refused).
  static std::string Mount();
};

}  // namespace Host
