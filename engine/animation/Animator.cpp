/*
 * Runs the layers of an animator controller as small state machines. A build step turns the
 * controller into runtime layers with hashed names, resolved transition targets and behaviour
 * instances, and is repeated when the controller pointer changes. Enabled animators sit in a
 * shared list that the world's tween phase walks, advancing layer times and taking due
 * transitions. Play and transitions both change state through SwitchTo, which tells the old
 * state's behaviours, then the new one's. Those callbacks may destroy, disable or rebuild the
 * animator, so code that runs after them checks for that before touching layers again.
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/animation/StateMachineBehaviourRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace Engine {

namespace {
// Table for the reflected CRC-32 polynomial, one entry per byte value. For i = 128, seven shifts
// bring c to 1 and the eighth step gives 0xEDB88320.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

// The animators that are active and enabled, in the order they were enabled.
struct AnimatorState {
  std::vector<Ref<Animator>> live;
};
// The reset hook is registered once, on first use, and empties the live list when the registry
// runs it.
AnimatorState& State() {
  static AnimatorState state;
  static bool registered = ResetRegistry::Add("Animator", [] { State() = AnimatorState{}; });
  (void)registered;
  return state;
}

const char* ObjectName(const Animator& a) { return a.GetSceneObject() ? a.GetSceneObject()->GetName().c_str() : "?"; }
}  // namespace

// An empty name hashes to 0, and "123456789" gives 0xCBF43926, which as an int is -873187034, so
// negative hashes are normal.
int Animator::StringToHash(std::string_view name) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char ch : name) c = kCrcTable[(c ^ ch) & 0xFF] ^ (c >> 8);
  return static_cast<int>(c ^ 0xFFFFFFFFu);
}

// On an active animator this restarts the default states even when the controller is the same one.
// The states being left get no OnStateExit.
void Animator::SetController(std::shared_ptr<AnimatorController> controller) {
  controller_ = std::move(controller);
  if (IsActiveAndEnabled()) EnterDefaultStates();
}

void Animator::EnsureBuilt() const {
  // Compares pointers, so edits inside the same controller object do not cause a rebuild.
  if (builtFor_ != controller_) Build();
}

void Animator::Build() const {
  // Cleared before builtFor_ changes, since the layers point into the old controller and builtFor_
  // may be its last owner.
  layers_.clear();
  builtFor_ = controller_;
  if (!controller_) return;
  for (const auto& layer : controller_->layers()) {
    LayerRuntime lr;
    lr.layer = &layer;
    for (const auto& state : layer.states) {
      StateRuntime sr;
      sr.state = &state;
      sr.shortNameHash = StringToHash(state.name);
      sr.fullPathHash = StringToHash(layer.name + "." + state.name);
      for (const auto& entry : state.behaviours) {
        // A behaviour that cannot be made is logged and left out; the state and its other
        // behaviours still work.
        try {
          sr.behaviours.push_back(StateMachineBehaviourRegistry::Create(entry));
        } catch (const std::exception& e) {
          Log::ErrorFormat("Animator on '{0}': state '{1}' of layer '{2}' in controller '{3}': {4}", ObjectName(*this),
                           state.name, layer.name, controller_->GetName(), e.what());
        }
      }
      lr.states.push_back(std::move(sr));
    }
    for (auto& sr : lr.states)
      for (const auto& t : sr.state->transitions) {
        int target = -1;
        for (size_t i = 0; i < layer.states.size(); ++i)
          if (layer.states[i].name == t.to) target = static_cast<int>(i);
        if (target < 0)
          Log::WarningFormat(
              "Animator on '{0}': state '{1}' of layer '{2}' has a transition to unknown state '{3}'; it is never "
              "taken",
              ObjectName(*this), sr.state->name, layer.name, t.to);
        // Unknown targets are stored as -1 too, keeping this list parallel to the state's
        // transitions. Advance skips them.
        sr.transitionTargets.push_back(target);
      }
    layers_.push_back(std::move(lr));
  }
}

int Animator::GetLayerCount() const { return controller_ ? static_cast<int>(controller_->layers().size()) : 0; }

std::string Animator::GetLayerName(int layerIndex) const {
  if (layerIndex < 0 || layerIndex >= GetLayerCount()) return {};
  return controller_->layers()[layerIndex].name;
}

int Animator::GetLayerIndex(std::string_view layerName) const {
  for (int i = 0; i < GetLayerCount(); ++i)
    if (controller_->layers()[i].name == layerName) return i;
  return -1;
}

// Accepts the hash of the bare state name or of "layer.state". The first match in controller order
// wins.
int Animator::FindState(int layerIndex, int stateHash) const {
  EnsureBuilt();
  if (layerIndex < 0 || layerIndex >= static_cast<int>(layers_.size())) return -1;
  const auto& states = layers_[layerIndex].states;
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].shortNameHash == stateHash || states[i].fullPathHash == stateHash) return static_cast<int>(i);
  return -1;
}

bool Animator::HasState(int layerIndex, int stateHash) const { return FindState(layerIndex, stateHash) >= 0; }

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
  Play(StringToHash(stateName), layer, normalizedTime);
}

void Animator::Play(int stateHash, int layer, float normalizedTime) {
  EnsureBuilt();
  if (!IsActiveAndEnabled()) {
    Log::WarningFormat("Animator on '{0}' is not active and enabled; Play of state {1} is ignored", ObjectName(*this),
                       stateHash);
    return;
  }
  if (layer < -1 || layer >= static_cast<int>(layers_.size())) {
    Log::WarningFormat("Animator on '{0}' has no layer {1}", ObjectName(*this), layer);
    return;
  }
  int state = -1;
  if (layer >= 0) {
    state = FindState(layer, stateHash);
  } else {
    // Stops at the first layer that has the state and stores its index in layer, which stays -1
    // when none does.
    for (int i = 0; i < static_cast<int>(layers_.size()) && state < 0; ++i)
      if ((state = FindState(i, stateHash)) >= 0) layer = i;
  }
  if (state < 0) {
    Log::WarningFormat("Animator on '{0}': no state with hash {1} on layer {2}", ObjectName(*this), stateHash, layer);
    return;
  }
  LayerRuntime& lr = layers_[layer];
  float length = lr.states[state].state->length;
  // Negative infinity is the kKeepTime default, caught here so that it is never multiplied by the
  // length.
  bool keep = std::isinf(normalizedTime) && normalizedTime < 0;
  // With a length of 2 s, a normalizedTime of 0.25 starts at 0.5 s; other negative values start at
  // 0.
  float time = keep ? (state == lr.current ? lr.time : 0) : std::max(0.0f, normalizedTime * length);
  // Playing the current state again only moves its time. Behaviours are not told and no switch is
  // counted.
  if (state == lr.current) {
    lr.time = time;
    return;
  }
  SwitchTo(layer, state, time);
}

// The caller must have built the layers and checked the index. normalizedTime does not wrap: 3 s
// into a 2 s state gives 1.5.
AnimatorStateInfo Animator::InfoOf(int layerIndex) const {
  const LayerRuntime& lr = layers_[layerIndex];
  if (lr.current < 0) return {};
  const StateRuntime& sr = lr.states[lr.current];
  float length = sr.state->length;
  AnimatorStateInfo info;
  info.shortNameHash = sr.shortNameHash;
  info.fullPathHash = sr.fullPathHash;
  info.length = length;
  // A state without length is over as soon as any time has passed in it.
  info.normalizedTime = length > 0 ? lr.time / length : (lr.time > 0 ? 1.0f : 0.0f);
  return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layerIndex) const {
  EnsureBuilt();
  if (layerIndex < 0 || layerIndex >= static_cast<int>(layers_.size())) return {};
  return InfoOf(layerIndex);
}

// The animator's layers own these behaviours, so the raw pointers must not be kept across a
// controller change.
std::vector<StateMachineBehaviour*> Animator::GetBehaviours(int layerIndex, int stateHash) const {
  std::vector<StateMachineBehaviour*> out;
  int state = FindState(layerIndex, stateHash);
  if (state < 0) return out;
  for (auto& b : layers_[layerIndex].states[state].behaviours) out.push_back(b.get());
  return out;
}

bool Animator::TellBehaviours(int layerIndex, int stateIndex, bool enter) {
  Ref<Animator> self(this);
  // A copy: a behaviour may change the controller or destroy the animator while it is told.
  std::vector<std::shared_ptr<StateMachineBehaviour>> behaviours = layers_[layerIndex].states[stateIndex].behaviours;
  // Taken once, so all behaviours of the state see the same values. On exit it still describes the
  // state being left, as SwitchTo changes current afterwards.
  AnimatorStateInfo info = InfoOf(layerIndex);
  for (auto& b : behaviours) {
    try {
      if (enter)
        b->OnStateEnter(*this, info, layerIndex);
      else
        b->OnStateExit(*this, info, layerIndex);
    } catch (const std::exception& e) {
      Log::ErrorFormat("{0} of {1} on '{2}' failed: {3}", enter ? "OnStateEnter" : "OnStateExit", b->GetTypeName(),
                       ObjectName(*this), e.what());
    }
    if (!self) return false;
  }
  return true;
}

bool Animator::SwitchTo(int layerIndex, int stateIndex, float time) {
  Ref<Animator> self(this);
  auto built = builtFor_;
  // If this makes the count 5 and an OnStateExit calls Play for another state, the nested switch
  // makes it 6, and the outer one then gives up.
  unsigned switches = ++layers_[layerIndex].switches;
  if (layers_[layerIndex].current >= 0) {
    if (!TellBehaviours(layerIndex, layers_[layerIndex].current, false)) return false;
    // A behaviour that played another state or changed the controller has the last word.
    if (builtFor_ != built || layers_[layerIndex].switches != switches) return true;
  }
  // Looked up only now, because a callback may have rebuilt layers_ and left an earlier reference
  // dangling.
  LayerRuntime& lr = layers_[layerIndex];
  lr.current = stateIndex;
  lr.time = time;
  return TellBehaviours(layerIndex, stateIndex, true);
}

void Animator::EnterDefaultStates() {
  EnsureBuilt();
  auto built = builtFor_;
  for (size_t i = 0; i < layers_.size(); ++i) {
    LayerRuntime& lr = layers_[i];
    lr.current = -1;
    lr.time = 0;
    // Counts as a switch, so a SwitchTo that is still telling exit behaviours on this layer does
    // not overwrite the default state.
    ++lr.switches;
    int state = -1;
    for (size_t s = 0; s < lr.states.size(); ++s)
      if (lr.states[s].state->name == lr.layer->defaultState) state = static_cast<int>(s);
    if (state < 0) continue;
    lr.current = state;
    // A false result means the animator is gone, so builtFor_ is then not read. After a rebuild,
    // lr and the loop bounds no longer apply.
    if (!TellBehaviours(static_cast<int>(i), state, true) || builtFor_ != built) return;
  }
}

void Animator::Advance(float deltaTime) {
  EnsureBuilt();
  Ref<Animator> self(this);
  auto built = builtFor_;
  for (size_t i = 0; i < layers_.size(); ++i) {
    LayerRuntime& lr = layers_[i];
    if (lr.current < 0) continue;
    // A negative speed runs the state backwards, but not past its start.
    lr.time = std::max(0.0f, lr.time + deltaTime);
    AnimatorStateInfo info = InfoOf(static_cast<int>(i));
    const StateRuntime& sr = lr.states[lr.current];
    // One transition per layer and frame: a cycle of empty states cannot spin.
    for (size_t t = 0; t < sr.transitionTargets.size(); ++t) {
      int target = sr.transitionTargets[t];
      float exitTime = sr.state->transitions[t].exitTime;
      if (target < 0 || info.normalizedTime < exitTime) continue;
      // Time past the exit point carries into the next state: with length 2 s, exit time 0.75 and
      // 1.6 s played, 0.8 - 0.75 = 0.05 of the length, or 0.1 s.
      float over = std::max(0.0f, (info.normalizedTime - exitTime) * info.length);
      if (!SwitchTo(static_cast<int>(i), target, over)) return;
      break;
    }
    if (!self || builtFor_ != built || !IsActiveAndEnabled()) return;
  }
}

void Animator::UpdateAll(float deltaTime) {
  // Iterates over a copy, since callbacks may enable or disable animators and so change the list.
  // One enabled during the pass first advances in the next; one destroyed or disabled is skipped.
  std::vector<Ref<Animator>> live = State().live;
  for (auto& ref : live)
    if (Animator* a = ref.Get(); a && a->IsActiveAndEnabled()) a->Advance(deltaTime * a->speed_);
}

void Animator::OnEnable() {
  // Listed before the default states are entered, so that a behaviour disabling the animator from
  // OnStateEnter finds the entry to remove.
  State().live.emplace_back(this);
  World::Current().AddSystem("animators", FramePhase::Tweens, [] { UpdateAll(Time::deltaTime()); });
  EnterDefaultStates();
}

void Animator::OnDisable() {
  // Also drops entries whose animator no longer exists. The layers keep their states and no exit
  // is told; enabling again starts from the defaults.
  std::erase_if(State().live, [this](const Ref<Animator>& r) { return !r || r.Get() == this; });
}

}  // namespace Engine
