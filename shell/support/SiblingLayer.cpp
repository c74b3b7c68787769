/*
 * Orders children by height: GenerateNodes lists a transform's children, and SortNodes reads their
 * local y, sorts the list and writes the order back as sibling indices.
 */
#include "shell/support/SiblingLayer.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace Vestan::Support {

void SiblingLayer::GenerateNodes() { GenerateNodes(GetTransform()); }

void SiblingLayer::GenerateNodes(Engine::Transform* target) {
  if (!target) {
    Engine::Log::Warning("[SiblingLayer] GenerateNodes has no transform to read the children of");
    return;
  }
  size_t n = static_cast<size_t>(target->GetChildCount());
  if (values.size() > n) values.resize(n);
  for (size_t i = 0; i < n; ++i) {
    Engine::Transform* child = target->GetChild(static_cast<int>(i));
    // A reused slot keeps its old sort value until SortNodes reads the position again.
    if (i < values.size())
      values[i].transform = child;
    else
      values.push_back({child, 0});
  }
}

void SiblingLayer::SortNodes() {
  // Children destroyed since the list was made go first, because the steps below dereference each
  // transform.
  std::erase_if(values, [](const TransformValue& v) { return !v.transform; });
  for (auto& v : values) v.value = v.transform->GetLocalPosition().y;
  std::sort(values.begin(), values.end());
  for (size_t i = 0; i < values.size(); ++i) values[i].transform->SetSiblingIndex(static_cast<int>(i));
}

}  // namespace Vestan::Support
