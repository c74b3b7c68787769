/*
 * Owns the scenes, drives the frame and runs the component hooks. Step goes through the phases in
 * a fixed order, with destruction and scene loads held back to its end. An object is active when
 * its own flag, its scene and its parent allow it; Refresh compares that with the stored state and
 * calls Activate or Deactivate down the tree. An enabled component waits in the start queue for
 * its Start and then joins the update lists. Hooks may change nearly anything, so loops here go by
 * index, recheck state after a hook or hold weak handles.
 */
#include "engine/scene/World.h"

#include <algorithm>

#include "engine/core/DrawChanges.h"
#include "engine/core/Error.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"

namespace Engine {

namespace {
std::unique_ptr<World>& Instance() {
  static std::unique_ptr<World> world;
  return world;
}

const char* ObjectName(const Component* c) {
  return c && c->GetSceneObject() ? c->GetSceneObject()->GetName().c_str() : "?";
}

// A hook that throws is logged and the frame goes on, as for any engine callback.
template <class F>
void Guarded(Component& c, const char* hook, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Log::ErrorFormat("{0} of {1} on '{2}' failed: {3}", hook, c.GetType().name, ObjectName(&c), e.what());
  }
}
}  // namespace

World& World::Current() {
  auto& world = Instance();
  static bool registered = ResetRegistry::Add("World", [] {
    // The world goes first and takes its objects without hooks (see ~World).
    if (auto& w = Instance()) {
      // Moving it out empties the slot before the destructor runs, so a call to Current during the
      // teardown builds a new world instead of returning the dying one.
      auto gone = std::move(w);
      gone.reset();
    }
  });
  (void)registered;
  if (!world) world = std::make_unique<World>();
  return *world;
}

// The persistent scene must stay at index 0: PersistentScene, DontDestroyOnLoad and ReplaceScenes
// all find it there.
World::World() : clock_(std::make_unique<ManualClock>()) {
  auto persistent = std::make_unique<Scene>("DontDestroyOnLoad");
  persistent->loaded_ = true;
  auto first = std::make_unique<Scene>("Untitled");
  first->loaded_ = true;
  active_ = first.get();
  scenes_.push_back(std::move(persistent));
  scenes_.push_back(std::move(first));
  // Gives the first frame a delta, since AdvanceClock does not run until that frame ends.
  Time::state().deltaTime = Time::state().unscaledDeltaTime = static_cast<ManualClock&>(*clock_).Step();
}

World::~World() {
  // Objects go without hooks: nothing may call back into a world that is going away.
  updates_.clear();
  lateUpdates_.clear();
  startQueue_.clear();
  destroyQueue_.clear();
  scenes_.clear();
}

void World::Shutdown() {
  if (inFrame_) throw Error("Shutdown cannot run during a frame");
  for (auto it = scenes_.rbegin(); it != scenes_.rend(); ++it) {
    Scene& scene = **it;
    // Runs until the list is empty, so roots that destroy hooks add to this scene are taken down
    // too.
    while (!scene.roots_.empty()) {
      SceneObject* root = scene.roots_.back().get();
      DestroyObjectNow(*root);
      // Drops a root that is still last in the list after the call, so the loop cannot get stuck
      // on it.
      if (!scene.roots_.empty() && scene.roots_.back().get() == root) scene.roots_.pop_back();
    }
  }
}

void World::SetClock(std::unique_ptr<Clock> clock) {
  clock_ = std::move(clock);
  auto* manual = dynamic_cast<ManualClock*>(clock_.get());
  // A manual clock knows its step beforehand; with another clock the delta is 0 until the next
  // AdvanceClock.
  double step = manual ? manual->Step() : 0.0;
  Time::state().unscaledDeltaTime = step;
  Time::state().deltaTime = step * Time::state().timeScale;
}

// The first system under a key stays; adding the same key again changes nothing. Systems of one
// phase run in the order they were added.
void World::AddSystem(const std::string& key, FramePhase phase, std::function<void()> run) {
  for (auto& s : systems_)
    if (s.key == key) return;
  systems_.push_back({key, phase, std::move(run)});
}

// ---- frame ----

void World::Step() {
  // While inFrame_, destruction waits for the end of the frame and scene loads for after it, so
  // no phase below sees its lists change under it.
  inFrame_ = true;
  RunSystems(FramePhase::Input);
  // Comes before the updates, so a component gets its Start and its first Update in the same
  // frame.
  RunStarts();
  RunUpdates(updates_, false);
  routines_.ResumeFramePhase();
  timers_.FirePhase();
  RunSystems(FramePhase::Tweens);
  RunUpdates(lateUpdates_, true);
  RunSystems(FramePhase::Render);
  routines_.ResumeEndOfFramePhase();
  // Queued objects go before a pending scene load, so the unload below does not meet them again.
  ProcessDestroyQueue();
  if (sceneLoadPending_) {
    // Cleared before the load: a hook that asks for another scene meanwhile sets it again, and the
    // next frame serves that request, as inFrame_ is still true here.
    sceneLoadPending_ = false;
    std::string name = std::move(pendingScene_);
    try {
      if (!sceneSource_) throw Error("no scene source is set");
      ReplaceScenes(name, sceneSource_(name));
    } catch (const std::exception& e) {
      Log::ErrorFormat("Scene '{0}' could not be loaded: {1}", name, e.what());
    }
  }
  inFrame_ = false;
  AdvanceClock();
}

void World::RunSystems(FramePhase phase) {
  for (size_t i = 0; i < systems_.size(); ++i)
    if (systems_[i].phase == phase) {
      // The try is inside the loop, so a system that throws does not keep the ones after it from
      // running.
      try {
        systems_[i].run();
      } catch (const std::exception& e) {
        Log::ErrorFormat("Engine system '{0}' failed: {1}", systems_[i].key, e.what());
      }
    }
}

void World::RunStarts() {
  // Works on a moved-out queue: components enabled by a Start below go into the fresh one and
  // start next frame.
  auto queue = std::move(startQueue_);
  startQueue_.clear();
  startQueueCompactAt_ = 64;
  // Lets DropStart empty entries of the local queue when a Start destroys a component further
  // along.
  runningStarts_ = &queue;
  struct Done {
    World& w;
    // Done in a destructor so that the pointer to the local queue is cleared however the function
    // is left.
    ~Done() { w.runningStarts_ = nullptr; }
  } done{*this};
  for (auto& ref : queue) {
    Component* c = ref.Get();
    if (!c) continue;
    // Cleared before the state check, because EnableComponent does not queue a component that is
    // still marked as queued.
    c->startQueued_ = false;
    c->startSlot_ = -1;
    // Disabled again (or destroyed) since it was queued: its next enable queues it anew.
    if (c->state_ != ComponentState::Enabled) continue;
    c->state_ = ComponentState::Started;
    Guarded(*c, "Start", [&] { c->Start(); });
    if (c->IsActiveAndEnabled()) AddToLists(*c);
  }
}

void World::RunUpdates(std::vector<UpdateEntry>& list, bool late) {
  // Components added while this runs wait for the next frame.
  size_t n = list.size();
  // Kept outside the try, so that the position survives an exception. One try covers a whole run
  // of calls and is entered again after a failure.
  size_t i = 0;
  while (i < n) {
    try {
      for (; i < n; ++i) {
        const UpdateEntry& e = list[i];
        // Entries emptied by RemoveFromLists stay as holes during the frame and are passed over
        // here.
        if (e.component) e.call(*e.component);
      }
    } catch (const std::exception& e) {
      // A hook that throws skips only itself: the loop resumes after it.
      Component* c = list[i].component;
      // The component can be null here: a hook may have disabled itself, which empties its entry,
      // before it threw.
      Log::ErrorFormat("{0} of {1} on '{2}' failed: {3}", late ? "LateUpdate" : "Update",
                       c ? c->GetType().name : std::string("?"), ObjectName(c), e.what());
      ++i;
    }
  }
  Compact(list, late);
}

void World::Compact(std::vector<UpdateEntry>& list, bool late) {
  size_t& holes = late ? lateUpdateHoles_ : updateHoles_;
  if (holes == 0) return;
  holes = 0;
  // Closes the gaps in place and keeps the order. With [A, hole, B], A stays in slot 0, B moves to
  // slot 1 with its stored slot updated, and the list shrinks to 2.
  size_t out = 0;
  for (const UpdateEntry& e : list) {
    if (!e.component) continue;
    (late ? e.component->lateUpdateSlot_ : e.component->updateSlot_) = static_cast<int32_t>(out);
    list[out++] = e;
  }
  list.resize(out);
}

// Empties the entry instead of erasing it, so the slots of other components stay valid, also while
// RunUpdates is walking the list.
void World::RemoveFromLists(Component& c) {
  if (c.updateSlot_ >= 0) {
    updates_[c.updateSlot_].component = nullptr;
    c.updateSlot_ = -1;
    ++updateHoles_;
  }
  if (c.lateUpdateSlot_ >= 0) {
    lateUpdates_[c.lateUpdateSlot_].component = nullptr;
    c.lateUpdateSlot_ = -1;
    ++lateUpdateHoles_;
  }
  // Outside a frame no phase compacts: the lists are closed up once the holes outnumber the
  // entries, so removing many costs a pass per doubling, not one each.
  if (!inFrame_) {
    // The size counts the holes as well: in a list of 10, the fifth hole leaves it alone (10 > 10
    // fails) and the sixth closes it up to 4 entries.
    if (2 * updateHoles_ > updates_.size()) Compact(updates_, false);
    if (2 * lateUpdateHoles_ > lateUpdates_.size()) Compact(lateUpdates_, true);
  }
}

void World::AdvanceClock() {
  auto& t = Time::state();
  double unscaled = clock_->Advance();
  t.unscaledDeltaTime = unscaled;
  // Game time follows the scaled delta: an unscaled 0.02 s at a time scale of 0.5 moves time on by
  // 0.01 s, while realtime comes straight from the clock.
  t.deltaTime = unscaled * t.timeScale;
  t.time += t.deltaTime;
  t.realtime = clock_->Realtime();
  ++t.frameCount;
}

// ---- lifecycle ----

bool World::ComputeActive(const SceneObject& o) const {
  if (!o.activeSelf_ || !o.scene_ || !o.scene_->loaded_) return false;
  Transform* parent = o.transform_->parent_;
  // Looks one level up and trusts the parent's stored flag, so a parent has to be refreshed before
  // its children.
  return !parent || parent->GetSceneObject()->activeInHierarchy_;
}

// Acts on a change alone; when the stored flag already matches, no hook runs.
void World::Refresh(SceneObject& o) {
  bool now = ComputeActive(o);
  if (now && !o.activeInHierarchy_)
    Activate(o);
  else if (!now && o.activeInHierarchy_)
    Deactivate(o);
}

void World::Activate(SceneObject& o) {
  // Set before anything else because ComputeActive reads it for the children, and components added
  // by a hook are awoken at once only on an active object.
  o.activeInHierarchy_ = true;
  DrawChanges::Note();
  // The size is read anew each round, as Awake or OnEnable may add components. Those have already
  // been through OnAttached, so the checks below do not awake them twice.
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    if (c.destroyPending_ || c.state_ == ComponentState::Destroyed) continue;
    // Awake runs once in a component's life; when the object is activated again the state is past
    // Created and only the enabling is repeated.
    if (c.state_ == ComponentState::Created) {
      c.state_ = ComponentState::Awoken;
      Guarded(c, "Awake", [&] { c.Awake(); });
    }
    if (!o.activeInHierarchy_) return;  // a hook deactivated it
    if (c.IsEnabledSelf() && !c.IsActiveAndEnabled()) EnableComponent(c);
    if (!o.activeInHierarchy_) return;
  }
  auto& children = o.transform_->children_;
  for (size_t i = 0; i < children.size(); ++i) {
    SceneObject& child = *children[i];
    // A hook may already have activated this child, in which case it is left alone.
    if (!child.activeInHierarchy_ && ComputeActive(child)) Activate(child);
    if (!o.activeInHierarchy_) return;
  }
}

void World::Deactivate(SceneObject& o) {
  // Cleared before the hooks, so an OnDisable already sees its object as inactive.
  o.activeInHierarchy_ = false;
  DrawChanges::Note();
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    if (c.IsActiveAndEnabled()) DisableComponent(c);
  }
  auto& children = o.transform_->children_;
  for (size_t i = 0; i < children.size(); ++i)
    if (children[i]->activeInHierarchy_) Deactivate(*children[i]);
}

void World::EnableComponent(Component& c) {
  // Read before the state is overwritten below. It decides the path: a first enable leads to the
  // start queue, a later one straight to the update lists.
  bool started = c.HasStarted();
  c.state_ = started ? ComponentState::Started : ComponentState::Enabled;
  DrawChanges::Note();
  Guarded(c, "OnEnable", [&] { c.OnEnable(); });
  if (!c.IsActiveAndEnabled()) return;  // OnEnable disabled or destroyed it
  if (!started) {
    // Disabling leaves the queue entry in place, so a component switched off and on again before
    // the frame keeps its one entry and its turn.
    if (!c.startQueued_) {
      c.startQueued_ = true;
      QueueStart(c);
    }
    return;
  }
  AddToLists(c);
}

void World::QueueStart(Component& c) {
  // Entries of components destroyed before their first frame are emptied at once (DropStart);
  // the queue sheds them whenever it has doubled, keeping its order.
  if (startQueue_.size() >= startQueueCompactAt_) {
    std::erase_if(startQueue_, [](const Ref<Component>& ref) { return !ref.Get(); });
    // DropStart finds entries by slot, so each survivor needs its new index after the erase.
    for (size_t i = 0; i < startQueue_.size(); ++i) startQueue_[i]->startSlot_ = static_cast<int32_t>(i);
    // With 50 entries left the next pass comes at 100; with 10 left it comes at 64, the lower
    // bound.
    startQueueCompactAt_ = std::max<size_t>(64, 2 * startQueue_.size());
  }
  c.startSlot_ = static_cast<int32_t>(startQueue_.size());
  startQueue_.emplace_back(&c);
}

void World::DropStart(Component& c) {
  // Without this a queue that no frame drains would keep every destroyed component's life
  // token: small blocks scattered among the live ones that slow every later allocation.
  for (auto* queue : {&startQueue_, runningStarts_}) {
    // The slot does not say which of the two queues it belongs to, so both are tried, and the
    // entry is cleared only if it refers to this component.
    if (!queue || c.startSlot_ < 0 || static_cast<size_t>(c.startSlot_) >= queue->size()) continue;
    Ref<Component>& entry = (*queue)[static_cast<size_t>(c.startSlot_)];
    if (entry.Get() == &c) entry.Reset();
  }
  c.startSlot_ = -1;
}

void World::AddToLists(Component& c) {
  // The type's hook bits decide the lists; a component with neither hook costs nothing per frame.
  // The slot stored is the index the entry is about to get.
  if (c.type_->hooks & HookUpdate) {
    c.updateSlot_ = static_cast<int32_t>(updates_.size());
    updates_.push_back({&c, c.type_->update});
  }
  if (c.type_->hooks & HookLateUpdate) {
    c.lateUpdateSlot_ = static_cast<int32_t>(lateUpdates_.size());
    lateUpdates_.push_back({&c, c.type_->lateUpdate});
  }
}

void World::DisableComponent(Component& c) {
  // A component that has not started goes back to Awoken, so its next enable still leads to Start;
  // a started one becomes Disabled and will skip it.
  c.state_ = c.HasStarted() ? ComponentState::Disabled : ComponentState::Awoken;
  DrawChanges::Note();
  RemoveFromLists(c);
  Guarded(c, "OnDisable", [&] { c.OnDisable(); });
  // Comes after OnDisable, so routines and timers that the hook itself began are ended as well.
  if (auto* b = dynamic_cast<Behaviour*>(&c)) {
    routines_.StopAll(b);
    timers_.CancelAll(b);
  }
}

void World::OnAttached(Component& c) {
  SceneObject& o = *c.object_;
  // On an inactive object the component stays in Created, and Activate awakes it later.
  if (!o.activeInHierarchy_) return;
  c.state_ = ComponentState::Awoken;
  Guarded(c, "Awake", [&] { c.Awake(); });
  // Awake may have disabled or destroyed the component, deactivated the object or enabled the
  // component already, so all of it is checked again.
  if (o.activeInHierarchy_ && c.IsEnabledSelf() && c.state_ == ComponentState::Awoken && !c.destroyPending_)
    EnableComponent(c);
}

void World::OnEnabledChanged(Behaviour& b) {
  if (!b.object_ || !b.object_->activeInHierarchy_ || b.destroyPending_) return;
  // A component still in Created is left out: Activate will reach it and look at the flag then.
  if (b.enabled_ && (b.state_ == ComponentState::Awoken || b.state_ == ComponentState::Disabled))
    EnableComponent(b);
  else if (!b.enabled_ && b.IsActiveAndEnabled())
    DisableComponent(b);
}

void World::OnActiveChanged(SceneObject& o) { Refresh(o); }

void World::SetApplicationPaused(bool paused) {
  for (Scene* s : LoadedScenes()) {
    // Gathers weak handles before calling any hook of this scene, because a hook may destroy
    // components or rearrange the tree being walked.
    std::vector<Ref<Component>> live;
    std::vector<SceneObject*> stack;
    for (auto& r : s->roots_) stack.push_back(r.get());
    while (!stack.empty()) {
      SceneObject* o = stack.back();
      stack.pop_back();
      for (auto& c : o->components_)
        if (c->IsActiveAndEnabled()) live.emplace_back(c.get());
      for (auto& ch : o->transform_->children_) stack.push_back(ch.get());
    }
    for (auto& r : live)
      if (Component* c = r.Get()) Guarded(*c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
  }
}

// ---- hierarchy ----

OwnedList<SceneObject>& World::SiblingsOf(const SceneObject& o) const {
  // The parent is asked first, since a child also has its scene set but is not among that scene's
  // roots.
  if (Transform* p = o.transform_->parent_) return p->children_;
  if (o.scene_) return o.scene_->roots_;
  throw Error("'" + o.GetName() + "' is a detached root object: its owner holds it");
}

// Takes the object out of its list and hands ownership to the caller, who must store it again or
// let it be destroyed.
std::unique_ptr<SceneObject> World::Detach(SceneObject& o) {
  DrawChanges::Note();
  auto owned = SiblingsOf(o).Take(o);
  if (!owned) throw Error("'" + o.GetName() + "' is not among its siblings");
  return owned;
}

void World::SetScene(SceneObject& o, Scene* scene) {
  // Each object keeps its own scene pointer, so a move has to reach the whole subtree.
  o.scene_ = scene;
  for (auto& child : o.transform_->children_) SetScene(*child, scene);
}

SceneObject* World::PlaceNew(std::unique_ptr<SceneObject> o, Transform* parent) {
  DrawChanges::Note();
  SceneObject* raw = o.get();
  if (parent) {
    raw->transform_->SetParentLink(parent);
    SetScene(*raw, parent->GetSceneObject()->scene_);
    parent->children_.push_back(std::move(o));
  } else {
    raw->transform_->SetParentLink(nullptr);
    SetScene(*raw, active_);
    active_->roots_.push_back(std::move(o));
  }
  // The parent link, the scene and the list entry must be in place by now: the active state is
  // worked out from them, and the hooks run here may look for the object.
  Refresh(*raw);
  return raw;
}

SceneObject* World::Adopt(std::unique_ptr<SceneObject> object, Transform* parent) {
  return object ? PlaceNew(std::move(object), parent) : nullptr;
}

void World::Reparent(SceneObject& o, Transform* parent, bool worldPositionStays) {
  Transform& t = *o.transform_;
  if (parent == t.parent_) return;
  // IsChildOf also matches the object itself, so this refuses both a loop and an object as its own
  // parent.
  if (parent && parent->IsChildOf(&t)) {
    Log::ErrorFormat("Cannot put '{0}' under '{1}', which is inside it", o.GetName(),
                     parent->GetSceneObject()->GetName());
    return;
  }
  if (!t.parent_ && !o.scene_) {
    Log::ErrorFormat("Cannot re-parent the detached root '{0}'; place it with Adopt", o.GetName());
    return;
  }
  // World values are read before the link changes, as afterwards they would be derived from the
  // new parent.
  Vector3 position = t.GetPosition();
  Quaternion rotation = t.GetRotation();
  Vector3 scale = t.GetLossyScale();
  // An object moved out from under a parent becomes a root of the scene it was in.
  Scene* scene = o.scene_ ? o.scene_ : active_;
  auto owned = Detach(o);
  t.SetParentLink(parent);
  if (parent) {
    SetScene(o, parent->GetSceneObject()->scene_);
    parent->children_.push_back(std::move(owned));
  } else {
    SetScene(o, scene);
    scene->roots_.push_back(std::move(owned));
  }
  if (worldPositionStays) {
    if (parent) {
      Vector3 ps = parent->GetLossyScale();
      // A world scale of 6 under a parent of scale 2 becomes a local 3. Under a parent scale near
      // zero the value is kept as it is instead of being divided.
      auto safe = [](float v, float d) { return std::fabs(d) > Mathf::Epsilon ? v / d : v; };
      t.SetLocalScale({safe(scale.x, ps.x), safe(scale.y, ps.y), safe(scale.z, ps.z)});
    } else {
      t.SetLocalScale(scale);
    }
    t.SetRotation(rotation);
    t.SetPosition(position);
  }
  // Weak handles, since one component's hook may destroy another that is still to be told.
  std::vector<Ref<Component>> notify;
  for (auto& c : o.components_) notify.emplace_back(c.get());
  for (auto& r : notify)
    if (Component* c = r.Get(); c && c->IsActiveAndEnabled())
      Guarded(*c, "OnTransformParentChanged", [&] { c->OnTransformParentChanged(); });
  // Moving between an active and an inactive parent changes the object's own state, which is
  // settled here.
  Refresh(o);
}

int World::SiblingIndex(const SceneObject& o) const {
  if (!o.transform_->parent_ && !o.scene_) return 0;
  return SiblingsOf(o).IndexOf(o);
}

void World::SetSiblingIndex(SceneObject& o, int index) {
  if (!o.transform_->parent_ && !o.scene_) return;
  auto& siblings = SiblingsOf(o);
  int from = SiblingIndex(o);
  // Values out of range are clamped: SetAsLastSibling passes 1 << 30, which becomes 3 among four
  // siblings.
  int to = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
  if (from < 0 || from == to) return;
  DrawChanges::Note();
  // The index is the final position, since the object is taken out first: moving A to 2 in [A, B,
  // C] gives [B, C, A].
  siblings.Insert(static_cast<size_t>(to), siblings.Take(o));
}

// ---- destruction ----

void World::Destroy(Object* object) {
  if (!object) return;
  if (auto* o = dynamic_cast<SceneObject*>(object)) {
    // The mark also keeps an object from being queued twice in one frame.
    if (o->destroyPending_) return;
    o->destroyPending_ = true;
  } else if (auto* c = dynamic_cast<Component*>(object)) {
    if (dynamic_cast<Transform*>(c) && c->GetSceneObject() && c->GetSceneObject()->transform_ == c) {
      Log::ErrorFormat("The transform of '{0}' cannot be destroyed; destroy the object", ObjectName(c));
      return;
    }
    if (c->destroyPending_) return;
    c->destroyPending_ = true;
  } else {
    Log::WarningFormat("'{0}' is not a scene object or component; its owner frees it", object->GetName());
    return;
  }
  // Within a frame the object stays alive until ProcessDestroyQueue; outside one it is gone when
  // this returns.
  if (inFrame_)
    destroyQueue_.emplace_back(object);
  else
    DestroyImmediate(object);
}

void World::DestroyImmediate(Object* object) {
  if (!object) return;
  if (auto* o = dynamic_cast<SceneObject*>(object))
    DestroyObjectNow(*o);
  else if (auto* c = dynamic_cast<Component*>(object))
    DestroyComponentNow(*c);
}

void World::CallDestroyHooks(SceneObject& o) {
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    // Its object was deactivated first; a hook that brought it back live cannot keep it in the lists.
    if (c.IsActiveAndEnabled()) DisableComponent(c);
    // Read before the state becomes Destroyed. A component that was not awoken gets no OnDestroy.
    bool awoken = c.HasAwoken();
    c.state_ = ComponentState::Destroyed;
    if (awoken) Guarded(c, "OnDestroy", [&] { c.OnDestroy(); });
    if (c.startQueued_) DropStart(c);
  }
  auto& children = o.transform_->children_;
  for (size_t i = 0; i < children.size(); ++i) CallDestroyHooks(*children[i]);
}

void World::DestroyObjectNow(SceneObject& o) {
  if (!o.transform_->parent_ && !o.scene_) {
    Log::ErrorFormat("Cannot destroy the detached root '{0}'; its owner frees it", o.GetName());
    return;
  }
  o.destroyPending_ = true;
  // Hooks run below may destroy the object themselves; the weak handle tells when they did.
  Ref<SceneObject> alive(&o);
  // Runs OnDisable over the whole subtree before the first OnDestroy is called.
  if (o.activeInHierarchy_) Deactivate(o);
  if (!alive) return;
  CallDestroyHooks(o);
  if (!alive) return;
  // Taken out of its sibling list first, so the list no longer holds the object while it is
  // destroyed.
  auto owned = Detach(o);
  owned.reset();
}

void World::DestroyComponentNow(Component& c) {
  SceneObject* o = c.object_;
  Ref<Component> alive(&c);
  if (c.IsActiveAndEnabled()) DisableComponent(c);
  if (alive) {
    bool awoken = c.HasAwoken();
    c.state_ = ComponentState::Destroyed;
    if (awoken) Guarded(c, "OnDestroy", [&] { c.OnDestroy(); });
  }
  if (!alive) return;
  // The update lists point straight at the component, so entries it may still have must be emptied
  // before it is freed.
  RemoveFromLists(c);
  if (c.startQueued_) DropStart(c);
  o->components_.Take(c).reset();
  DrawChanges::Note();
}

void World::ProcessDestroyQueue() {
  // Destroy hooks can queue further objects, as the frame is still on; the loop goes on until none
  // are left, so these go in the same frame.
  while (!destroyQueue_.empty()) {
    auto queue = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& ref : queue)
      if (Object* o = ref.Get()) DestroyImmediate(o);
  }
}

// ---- scenes ----

Scene& World::ActiveScene() { return *active_; }
Scene& World::PersistentScene() { return *scenes_[0]; }

std::vector<Scene*> World::LoadedScenes() {
  std::vector<Scene*> out;
  for (auto& s : scenes_)
    if (s->loaded_) out.push_back(s.get());
  return out;
}

void World::DontDestroyOnLoad(SceneObject& object) {
  if (object.transform_->parent_) {
    Log::WarningFormat("DontDestroyOnLoad works on root objects only; '{0}' has a parent", object.GetName());
    return;
  }
  // Does nothing for an object already in the persistent scene, or for a detached one, which has
  // no list to be taken from.
  if (!object.scene_ || object.scene_ == scenes_[0].get()) return;
  auto owned = Detach(object);
  SetScene(object, scenes_[0].get());
  scenes_[0]->roots_.push_back(std::move(owned));
}

void World::LoadScene(const std::string& name) {
  if (inFrame_) {
    // A later request in the same frame replaces this one, so one scene is loaded at most.
    pendingScene_ = name;
    sceneLoadPending_ = true;
    return;
  }
  try {
    LoadSceneNow(name);
  } catch (const std::exception& e) {
    Log::ErrorFormat("Scene '{0}' could not be loaded: {1}", name, e.what());
  }
}

void World::LoadSceneNow(const std::string& name) {
  if (inFrame_) throw Error("LoadSceneNow cannot run during a frame; use LoadScene");
  if (!sceneSource_) throw Error("no scene source is set");
  // The source builds the new roots before ReplaceScenes unloads anything, so if it throws, the
  // current scenes stay as they were.
  ReplaceScenes(name, sceneSource_(name));
}

void World::ReplaceScenes(const std::string& name, std::vector<std::unique_ptr<SceneObject>> roots) {
  // Unload every scene but the persistent one, with hooks.
  while (scenes_.size() > 1) {
    Scene& old = *scenes_.back();
    while (!old.roots_.empty()) {
      SceneObject* root = old.roots_.back().get();
      DestroyObjectNow(*root);
      if (!old.roots_.empty() && old.roots_.back().get() == root) old.roots_.pop_back();
    }
    scenes_.pop_back();
  }
  auto scene = std::make_unique<Scene>(name);
  // Set before any hook of the new scene runs, so objects those hooks create without a parent
  // become roots of the new scene.
  active_ = scene.get();
  scenes_.push_back(std::move(scene));
  for (auto& r : roots) {
    SceneObject* raw = r.get();
    raw->transform_->SetParentLink(nullptr);
    SetScene(*raw, active_);
    active_->roots_.push_back(std::move(r));
  }
  // Set once all the roots are in, so the first Awake can already find every other root. Until
  // then Refresh would leave them inactive.
  active_->loaded_ = true;
  // Goes by index because hooks may add roots while it runs.
  for (size_t i = 0; i < active_->roots_.size(); ++i) Refresh(*active_->roots_[i]);
}

SceneObject* World::Find(std::string_view path) {
  if (path.empty()) return nullptr;
  // "A" matches an active object at any depth, "/A" a root alone, and "A/B" a B directly under a
  // root A.
  bool rooted = path.front() == '/';
  if (rooted) path.remove_prefix(1);
  size_t slash = path.find('/');
  if (slash == std::string_view::npos && !rooted) {
    // Any active object of that name, depth first through the loaded scenes.
    std::vector<SceneObject*> stack;
    std::vector<Scene*> scenes = LoadedScenes();
    // The last scene's roots come first, so a loaded scene is searched before the persistent one.
    for (auto s = scenes.rbegin(); s != scenes.rend(); ++s)
      for (auto& root : (*s)->roots_) stack.push_back(root.get());
    // Roots are matched before anything below them, so a root wins over a deeper object of the
    // same name.
    for (size_t i = 0; i < stack.size(); ++i) {
      SceneObject* o = stack[i];
      if (!o->activeInHierarchy_) continue;
      if (o->GetName() == path) return o;
    }
    for (SceneObject* root : stack) {
      std::vector<SceneObject*> todo{root};
      while (!todo.empty()) {
        SceneObject* o = todo.back();
        todo.pop_back();
        // Drops the whole branch, since nothing below an inactive object is active.
        if (!o->activeInHierarchy_) continue;
        if (o->GetName() == path) return o;
        auto& ch = o->transform_->children_;
        // Pushed in reverse, so that the first child is popped and searched first.
        for (size_t i = ch.size(); i-- > 0;) todo.push_back(ch[i].get());
      }
    }
    return nullptr;
  }
  std::string_view rootName = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  for (Scene* s : LoadedScenes())
    for (auto& r : s->roots_) {
      // Several roots may share a name; when the path fails under one, the next is tried.
      if (!r->activeInHierarchy_ || r->GetName() != rootName) continue;
      if (rest.empty()) return r.get();
      // Transform::Find also returns inactive objects, so the result is checked again.
      if (Transform* t = r->transform_->Find(rest); t && t->GetSceneObject()->activeInHierarchy_)
        return t->GetSceneObject();
    }
  return nullptr;
}

// ---- instantiation ----

std::unique_ptr<SceneObject> World::CloneTree(const SceneObject& src, FieldCopyContext& ctx,
                                              std::vector<std::pair<const Component*, Component*>>& pairs) {
  // The copy is built detached, as a document is: it joins no scene and runs no hook until
  // Instantiate places it, so its parts are linked here directly.
  const Transform* st = src.transform_;
  const ComponentType& transformType = *st->type_;
  std::unique_ptr<Transform> t;
  // Makes a transform of the source's own type, such as a UI rectangle; without one the
  // constructor supplies a plain Transform.
  if (transformType.create && transformType.isTransform)
    t.reset(static_cast<Transform*>(transformType.create().release()));
  auto o = std::make_unique<SceneObject>(src.GetName(), std::move(t));
  o->activeSelf_ = src.activeSelf_;
  o->layer_ = src.layer_;
  o->hideFlags = src.hideFlags;
  ctx.Add(&src, o.get());
  ctx.Add(st, o->transform_);
  pairs.emplace_back(st, o->transform_);
  o->components_.reserve(src.components_.size());
  for (auto& c : src.components_) {
    if (c.get() == st || c->destroyPending_) continue;
    const ComponentType& type = *c->type_;
    if (!type.create || type.isTransform) {
      Log::ErrorFormat("{0} on '{1}' cannot be copied: it has no default constructor", type.name, src.GetName());
      // The copy goes on without this component, which then has no entry in the copy map or the
      // pairs.
      continue;
    }
    std::unique_ptr<Component> made = type.create();
    Component* copy = made.get();
    copy->object_ = o.get();
    copy->transform_ = o->transform_;
    copy->type_ = &type;
    // Written straight to the field, as no enable or disable hook may run on a detached copy.
    if (type.isBehaviour) static_cast<Behaviour*>(copy)->enabled_ = static_cast<const Behaviour&>(*c).enabled_;
    o->components_.push_back(std::move(made));
    ctx.Add(c.get(), copy);
    pairs.emplace_back(c.get(), copy);
  }
  auto& children = o->transform_->children_;
  children.reserve(st->children_.size());
  for (auto& child : st->children_) {
    auto copy = CloneTree(*child, ctx, pairs);
    copy->transform_->SetParentLink(o->transform_);
    children.push_back(std::move(copy));
  }
  return o;
}

namespace {
// The copy map and pair list of the last instantiation, kept with their capacity: made afresh
// each time they grew by ever larger blocks, and among the many small blocks that destroyed
// instances leave behind each such block made the allocator slower, call after call.
struct CloneScratch {
  FieldCopyContext ctx;
  std::vector<std::pair<const Component*, Component*>> pairs;
};
CloneScratch& SpareScratch() {
  static CloneScratch spare;
  return spare;
}
}  // namespace

SceneObject* World::Instantiate(const SceneObject& original, Transform* parent, bool worldPositionStays) {
  // Moved out, so an instantiation inside a hook of this one starts with empty ones of its own.
  CloneScratch scratch = std::move(SpareScratch());
  scratch.ctx.Clear();
  scratch.pairs.clear();
  FieldCopyContext& ctx = scratch.ctx;
  auto& pairs = scratch.pairs;
  auto copy = CloneTree(original, ctx, pairs);
  // Fields are copied once the whole tree exists, so the map already knows the copy of an object
  // that comes later in the tree.
  for (auto& [from, to] : pairs) from->GetType().copyFields(*from, *to, ctx);
  // Handed back before PlaceNew, whose hooks may instantiate again and can then reuse the
  // capacity.
  SpareScratch() = std::move(scratch);
  if (parent && worldPositionStays) {
    Transform* t = copy->GetTransform();
    // Read before PlaceNew, because the hooks it runs may move the original.
    Vector3 p = original.GetTransform()->GetPosition();
    Quaternion r = original.GetTransform()->GetRotation();
    SceneObject* placed = PlaceNew(std::move(copy), parent);
    // Rotation and position are restored in world terms; the scale stays the copied local one, so
    // the parent's scale applies on top of it.
    t->SetRotation(r);
    t->SetPosition(p);
    return placed;
  }
  return PlaceNew(std::move(copy), parent);
}

}  // namespace Engine
