#include "engine/render/Renderer.h"

#include "engine/core/DrawChanges.h"
#include "engine/core/ResetRegistry.h"

namespace Engine {

namespace {
// Live renderers in enable order. One that is disabled or destroyed leaves a hole, closed in one
// pass when the list is next read (or when holes are most of it), so removing many is linear.
struct RendererState {
  std::vector<Renderer*> live;
  size_t holes = 0;
};
RendererState& State() {
  static RendererState state;
  static bool registered = ResetRegistry::Add("Renderer", [] { State() = RendererState{}; });
  (void)registered;
  return state;
}
}  // namespace

void Renderer::Compact() {
  auto& state = State();
  if (state.holes == 0) return;
  std::erase(state.live, nullptr);
  for (size_t i = 0; i < state.live.size(); ++i) state.live[i]->liveSlot_ = i;
  state.holes = 0;
}

Renderer::~Renderer() { LeaveLive(); }

void Renderer::OnEnable() {
  auto& state = State();
  if (state.holes > 64 && state.holes > state.live.size() / 2) Compact();
  liveSlot_ = state.live.size();
  state.live.push_back(this);
  DrawChanges::NoteScene();
}

void Renderer::OnDisable() { LeaveLive(); }

void Renderer::LeaveLive() {
  auto& live = State().live;
  if (liveSlot_ < live.size() && live[liveSlot_] == this) {
    live[liveSlot_] = nullptr;
    ++State().holes;
    DrawChanges::NoteScene();
  }
}

std::vector<Renderer*> Renderer::AllRenderers() { return Live(); }

const std::vector<Renderer*>& Renderer::Live() {
  Compact();
  return State().live;
}

}  // namespace Engine
