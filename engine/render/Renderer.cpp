/*
 * Keeps the list of enabled renderers: OnEnable appends, OnDisable removes, and AllRenderers hands
 * out raw pointers from it.
 */
#include "engine/render/Renderer.h"

#include "engine/core/ResetRegistry.h"

namespace Engine {

namespace {
struct RendererState {
  std::vector<Ref<Renderer>> live;
};
RendererState& State() {
  static RendererState state;
  static bool registered = ResetRegistry::Add("Renderer", [] { State() = RendererState{}; });
  (void)registered;
  return state;
}
}  // namespace

void Renderer::OnEnable() { State().live.emplace_back(this); }

void Renderer::OnDisable() {
  // Entries whose object is gone are swept out in the same pass.
  std::erase_if(State().live, [this](const Ref<Renderer>& r) { return !r || r.Get() == this; });
}

std::vector<Renderer*> Renderer::AllRenderers() {
  auto& live = State().live;
  // Dead references go first, so the pointers returned are not null.
  std::erase_if(live, [](const Ref<Renderer>& r) { return !r; });
  std::vector<Renderer*> out;
  out.reserve(live.size());
  for (auto& r : live) out.push_back(r.Get());
  return out;
}

}  // namespace Engine
