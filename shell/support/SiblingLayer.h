#pragma once

#include <string_view>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "shell/support/TransformValue.h"

namespace Vestan::Support {

// Orders the children of an object by their local y, the highest first, so that in a 2.5D UI
// the lower objects draw in front. Nothing happens per frame: the script or scene events call it.
class SiblingLayer : public Engine::Behaviour {
 public:
  static constexpr std::string_view TypeName = "SiblingLayer";
  template <class V>
  static void Fields(V& v) {
    v("values", &SiblingLayer::values);
  }

  std::vector<TransformValue> values;

  void GenerateNodes();
  // Entries follow the children of target by index; extra entries are dropped.
  void GenerateNodes(Engine::Transform* target);
  // Equal heights may end in any order. Entries whose child is gone are dropped first.
  void SortNodes();
};

}  // namespace Vestan::Support
