#pragma once

#include <string_view>

#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/RectSizeHandler.h"
#include "engine/ui/UIRect.h"

namespace Vestan::UI {

// Lays the direct children of its UI rectangle out like words in a paragraph: left to right
// along a line from the top-left corner inset by the padding, wrapping to a new line below
// when the next child would pass the right padding. Children keep their sizes; only their
// local positions are set. Lazy: a change marks the group and it lays out once on the next
// frame, unless FlushImmediate asks for it now. Adding or removing children does not mark it;
// callers flush after such changes.
class FlowLayoutGroup : public Engine::Behaviour, public Engine::RectSizeHandler {
 public:
  static constexpr std::string_view TypeName = "FlowLayoutGroup";
  template <class V>
  static void Fields(V& v) {
    v("spacing", &FlowLayoutGroup::spacing);
    v("padding", &FlowLayoutGroup::padding);
    v("skipInactive", &FlowLayoutGroup::skipInactive);
    v("rect", &FlowLayoutGroup::rect);
    v("dirty", &FlowLayoutGroup::dirty);
  }

  // x: gap between neighbours on a line; y: gap between lines.
  Engine::Vector2 spacing;
  // x: inset from the left and the right edge; y: inset from the top edge.
  Engine::Vector2 padding;
  // Children whose own active flag is off take no place.
  bool skipInactive = false;
  Engine::Ref<Engine::UIRect> rect;
  bool dirty = false;

  // Lays out on the next frame.
  void Flush() { dirty = true; }
  // Lays out now. Before the first frame the group's own rectangle is looked up first.
  void FlushImmediate();
  void UpdateLayout();

  void Start() override;
  void Update() override;
  void OnRectSizeChanged() override { dirty = true; }
};

}  // namespace Vestan::UI
