#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/RoutineScheduler.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TimerScheduler.h"

namespace Engine {

// Places in the frame where engine systems (input, web requests, tweens, rendering) run.
enum class FramePhase { Input, Tweens, Render };

// Builds the root objects of a scene by name (detached); throws an Engine::Error when it cannot.
using SceneSource = std::function<std::vector<std::unique_ptr<SceneObject>>(const std::string& name)>;

// The scenes, the frame loop and the lifecycle of everything in them. One per process
// (class-wide, reset between tests).
//
// One frame: input systems; pending Start hooks; Update; routines waiting a frame, a time or an
// operation; timers; tween systems; LateUpdate; render systems; end-of-frame routines; deferred
// destruction; a pending scene load; the clock advances.
class World {
 public:
  static World& Current();
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // Frames.
  void Step();
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) Step();
  }
  bool InFrame() const { return inFrame_; }
  void SetClock(std::unique_ptr<Clock> clock);
  Clock& GetClock() { return *clock_; }
  // Adds a system to a phase once per key (adding the same key again does nothing).
  void AddSystem(const std::string& key, FramePhase phase, std::function<void()> run);

  // Scenes.
  void SetSceneSource(SceneSource source) { sceneSource_ = std::move(source); }
  // Replaces every scene but the persistent one. During a frame the switch happens at the end
  // of the frame; outside one, at once. A scene that cannot be built is logged and nothing changes.
  void LoadScene(const std::string& name);
  // Outside a frame: loads at once and reports why it could not (Engine::Error).
  void LoadSceneNow(const std::string& name);
  Scene& ActiveScene();
  Scene& PersistentScene();
  std::vector<Scene*> LoadedScenes();
  // Moves a root object into the persistent scene, which survives scene loads.
  void DontDestroyOnLoad(SceneObject& object);

  // Objects.
  SceneObject* Find(std::string_view path);
  // Deep copy with references inside the copy remapped; the copy's hooks run as for new objects.
  SceneObject* Instantiate(const SceneObject& original, Transform* parent = nullptr, bool worldPositionStays = false);
  // Places a detached hierarchy (a built document, say) into the active scene or under a parent.
  SceneObject* Adopt(std::unique_ptr<SceneObject> object, Transform* parent = nullptr);
  // Deferred to the end of the frame (at once outside a frame).
  void Destroy(Object* object);
  // At once; for the engine's own use.
  void DestroyImmediate(Object* object);
  void SetApplicationPaused(bool paused);
  // At application end: destroys every object of every scene with its hooks (OnDisable,
  // OnDestroy), persistent ones last.
  void Shutdown();

  RoutineScheduler& Routines() { return routines_; }
  TimerScheduler& Timers() { return timers_; }

  // Called by scene objects, components and transforms.
  void OnAttached(Component& c);
  void OnEnabledChanged(Behaviour& b);
  void OnActiveChanged(SceneObject& o);
  void Reparent(SceneObject& o, Transform* parent, bool worldPositionStays);
  int SiblingIndex(const SceneObject& o) const;
  void SetSiblingIndex(SceneObject& o, int index);
  SceneObject* PlaceNew(std::unique_ptr<SceneObject> o, Transform* parent);

 private:
  struct System {
    std::string key;
    FramePhase phase;
    std::function<void()> run;
  };

  static std::unique_ptr<SceneObject> CloneTree(const SceneObject& src, FieldCopyContext& ctx,
                                                std::vector<std::pair<const Component*, Component*>>& pairs);
  OwnedList<SceneObject>& SiblingsOf(const SceneObject& o) const;
  std::unique_ptr<SceneObject> Detach(SceneObject& o);
  void SetScene(SceneObject& o, Scene* scene);
  bool ComputeActive(const SceneObject& o) const;
  void Refresh(SceneObject& o);
  void Activate(SceneObject& o);
  void Deactivate(SceneObject& o);
  void EnableComponent(Component& c);
  void QueueStart(Component& c);
  void DropStart(Component& c);
  void DisableComponent(Component& c);
  void CallDestroyHooks(SceneObject& o);
  void DestroyObjectNow(SceneObject& o);
  void DestroyComponentNow(Component& c);
  void RunSystems(FramePhase phase);
  void RunStarts();
  struct UpdateEntry {
    Component* component;  // none once removed; compacted after the phase
    void (*call)(Component&);
  };
  void RunUpdates(std::vector<UpdateEntry>& list, bool late);
  void Compact(std::vector<UpdateEntry>& list, bool late);
  void AddToLists(Component& c);
  void RemoveFromLists(Component& c);
  void ProcessDestroyQueue();
  void ReplaceScenes(const std::string& name, std::vector<std::unique_ptr<SceneObject>> roots);
  void AdvanceClock();

  std::unique_ptr<Clock> clock_;
  std::vector<std::unique_ptr<Scene>> scenes_;  // [0] is the persistent scene
  Scene* active_ = nullptr;
  SceneSource sceneSource_;
  std::string pendingScene_;
  bool sceneLoadPending_ = false;
  std::vector<System> systems_;
  std::vector<Ref<Component>> startQueue_;
  size_t startQueueCompactAt_ = 64;
  std::vector<Ref<Component>>* runningStarts_ = nullptr;  // the queue RunStarts works through
  std::vector<UpdateEntry> updates_;
  std::vector<UpdateEntry> lateUpdates_;
  size_t updateHoles_ = 0;  // entries of removed components, until the next compaction
  size_t lateUpdateHoles_ = 0;
  std::vector<Ref<Object>> destroyQueue_;
  RoutineScheduler routines_;
  TimerScheduler timers_;
  bool inFrame_ = false;
};

// Shorthands for the current world.
inline void Destroy(Object* object) { World::Current().Destroy(object); }
inline SceneObject* Instantiate(const SceneObject& original, Transform* parent = nullptr) {
  return World::Current().Instantiate(original, parent);
}

}  // namespace Engine
