#include "engine/tween/TweenRunner.h"

#include <algorithm>

#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenState.h"

namespace Engine {

namespace {
struct RunnerState {
  std::vector<std::shared_ptr<TweenState>> tweens;
  bool systemAdded = false;
};

RunnerState& State() {
  static RunnerState state;
  static bool registered = ResetRegistry::Add("TweenRunner", [] { State() = RunnerState{}; });
  (void)registered;
  return state;
}
}  // namespace

void TweenRunner::Add(std::shared_ptr<TweenState> tween) {
  auto& state = State();
  if (!state.systemAdded) {
    state.systemAdded = true;
    World::Current().AddSystem("tweens", FramePhase::Tweens, [] { Step(Time::deltaTime()); });
  }
  state.tweens.push_back(std::move(tween));
}

void TweenRunner::Step(double deltaTime) {
  auto& tweens = State().tweens;
  // By index: a completion callback may start new tweens, which take their first step in this
  // same pass, so a fade-out followed by a fade-in loses no frame.
  for (size_t i = 0; i < tweens.size(); ++i) {
    std::shared_ptr<TweenState> tween = tweens[i];
    tween->Advance(deltaTime);
  }
  std::erase_if(tweens, [](const std::shared_ptr<TweenState>& t) { return !t->IsActive(); });
}

size_t TweenRunner::RunningCount() {
  auto& tweens = State().tweens;
  return std::count_if(tweens.begin(), tweens.end(), [](const auto& t) { return t->IsActive(); });
}

}  // namespace Engine
