#include "engine/render/Renderer.h"

#include "engine/core/ResetRegistry.h"

namespace Engine {

namespace {
// Live renderers in enable order; a disabled one leaves a hole, closed in one pass when the list
// is read (or when holes are most of it), so disabling many renderers is linear.
struct RendererState {
  std::vector<Ref<Renderer>> live;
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
  std::erase_if(state.live, [](const Ref<Renderer>& r) { return !r; });
  for (size_t i = 0; i < state.live.size(); ++i) state.live[i]->liveSlot_ = i;
  state.holes = 0;
}

void Renderer::OnEnable() {
  auto& state = State();
  if (state.holes > 64 && state.holes > state.live.size() / 2) Compact();
  liveSlot_ = state.live.size();
  state.live.emplace_back(this);
}

void Renderer::OnDisable() {
  auto& live = State().live;
  if (liveSlot_ < live.size() && live[liveSlot_].Get() == this) {
    live[liveSlot_] = nullptr;
    ++State().holes;
  }
}

std::vector<Renderer*> Renderer::AllRenderers() {
  // A destroyed renderer reads as none too, without having been disabled first.
  Compact();
  auto& live = State().live;
  std::vector<Renderer*> out;
  out.reserve(live.size());
  for (auto& r : live) out.push_back(r.Get());
  return out;
}

}  // namespace Engine
