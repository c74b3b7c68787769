#pragma once

#include "engine/core/Ref.h"
#include "engine/ui/UIRect.h"
#include "shell/views/Trigger.h"

namespace Vestan::UI {

// One pooled clone of a scroll list's item template.
struct ScrollItem {
  int index = 0;       // the item index the clone shows
  int line = -1;       // the slot it occupies; -1 when its slot is forgotten
  int lineIndex = -1;  // its place in the line; -1 when its slot is forgotten
  bool idle = false;   // during a refresh: not claimed by any visible slot
  bool open = false;   // active and showing index
  Engine::Ref<Engine::UIRect> rect;
  Engine::Ref<Trigger> trigger;
};

}  // namespace Vestan::UI
