/*
 * Checks when component hooks run, by comparing the lines that Recorder components leave in a
 * shared journal. A test typically builds objects, clears the journal to drop the set-up lines,
 * acts on the world and compares the exact sequence that results. The table of cases covers
 * adding, enabling, activating and destroying. The separate tests cover handles, throwing hooks,
 * shutdown, the named states, the start queue and the hook flags.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "tests/engine/scene/Recorder.h"

using namespace Engine;
using Testing::Journal;
using Testing::Recorder;

namespace {

// On an inactive object Awake and OnEnable are still to come when the tag is set, so there they
// are noted under the tag.
Recorder* AddRecorder(SceneObject* o, const std::string& tag) {
  auto* r = o->AddComponent<Recorder>();
  r->tag = tag;
  return r;
}

// One row of the table. The name becomes part of the test's name, so it may hold only letters,
// digits and underscores, and no two rows may share one.
struct LifecycleCase {
  const char* name;
  std::function<void()> act;
  std::vector<std::string> expected;
};

class LifecycleTest : public testing::TestWithParam<LifecycleCase> {
 protected:
  // The journal outlives a single test, so lines from an earlier one would otherwise count as this
  // one's.
  void SetUp() override { Journal().clear(); }
};

TEST_P(LifecycleTest, HooksRunInOrder) {
  GetParam().act();
  EXPECT_EQ(Journal(), GetParam().expected);
}

// Tags are set after AddComponent, so the Awake/OnEnable of added components are noted as "r".
std::vector<LifecycleCase> Cases() {
  return {
      {"AddThenTwoFrames",
       [] {
         auto* o = SceneObject::Create("a");
         AddRecorder(o, "a");
         Journal().clear();
         // Two frames show that Start runs once, ahead of the first Update, and is not repeated in
         // the second.
         World::Current().Run(2);
       },
       {"a.Start", "a.Update", "a.LateUpdate", "a.Update", "a.LateUpdate"}},
      {"AddRunsAwakeAndEnableAtOnce",
       [] { SceneObject::Create("a")->AddComponent<Recorder>(); },
       {"r.Awake", "r.OnEnable"}},
      {"AddToInactiveWaitsForActivation",
       [] {
         auto* o = SceneObject::Create("a");
         o->SetActive(false);
         AddRecorder(o, "a");
         // The marker proves the order: had Awake run while the object was inactive, its line
         // would stand before "activate".
         Journal().push_back("activate");
         o->SetActive(true);
         World::Current().Step();
       },
       {"activate", "a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"}},
      {"DisableStopsUpdatesEnableResumes",
       [] {
         auto* r = AddRecorder(SceneObject::Create("a"), "a");
         // Gets Start out of the way, so that the lines after the clear show just the effect of
         // disabling and enabling.
         World::Current().Step();
         Journal().clear();
         r->SetEnabled(false);
         // This frame leaves no line, because the component is disabled during it.
         World::Current().Step();
         r->SetEnabled(true);
         World::Current().Step();
       },
       {"a.OnDisable", "a.OnEnable", "a.Update", "a.LateUpdate"}},
      {"DeactivateParentDisablesChildren",
       [] {
         auto* p = SceneObject::Create("p");
         auto* c = SceneObject::Create("c", p->GetTransform());
         AddRecorder(p, "p");
         AddRecorder(c, "c");
         World::Current().Step();
         Journal().clear();
         p->SetActive(false);
         World::Current().Step();
         // Separates the two halves. Nothing stands between the OnDisable lines and this mark, so
         // the frame just run updated neither object. Parents come before children in both
         // directions.
         Journal().push_back("-");
         p->SetActive(true);
       },
       {"p.OnDisable", "c.OnDisable", "-", "p.OnEnable", "c.OnEnable"}},
      {"DestroyDuringUpdateIsDeferredToEndOfFrame",
       [] {
         auto* a = AddRecorder(SceneObject::Create("a"), "a");
         AddRecorder(SceneObject::Create("b"), "b");
         World::Current().Step();
         Journal().clear();
         // Destroy only marks the object here: a still gets its LateUpdate in this frame, then
         // OnDisable and OnDestroy at the end. The second frame shows b alone.
         a->onUpdate = [](Recorder& self) { Destroy(self.GetSceneObject()); };
         World::Current().Step();
         World::Current().Step();
       },
       {"a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate", "a.OnDisable", "a.OnDestroy", "b.Update",
        "b.LateUpdate"}},
      {"DestroyParentTakesChildren",
       [] {
         auto* p = SceneObject::Create("p");
         auto* c = SceneObject::Create("c", p->GetTransform());
         AddRecorder(p, "p");
         AddRecorder(c, "c");
         Journal().clear();
         // Both objects are disabled before either gets OnDestroy. Their Start was still due, and
         // the expected lines show that it no longer runs.
         Destroy(p);
         World::Current().Step();
       },
       {"p.OnDisable", "c.OnDisable", "p.OnDestroy", "c.OnDestroy"}},
      {"DestroyBeforeStartSkipsStartAndUpdate",
       [] {
         auto* o = SceneObject::Create("a");
         AddRecorder(o, "a");
         Journal().clear();
         // The component is gone before the first frame, so the step that follows finds nothing to
         // start or update.
         World::Current().DestroyImmediate(o);
         World::Current().Step();
       },
       {"a.OnDisable", "a.OnDestroy"}},
  };
}

// The last argument names each test after its row; by default GoogleTest would number them.
INSTANTIATE_TEST_SUITE_P(Cases, LifecycleTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<LifecycleCase>& i) { return std::string(i.param.name); });

TEST(Lifecycle, HandlesReadAsNoneAfterDeferredDestruction) {
  auto* o = SceneObject::Create("a");
  auto* r = o->AddComponent<Recorder>();
  Ref<SceneObject> ro(o);
  Ref<Recorder> rr(r);
  // After the second step o and r point at destroyed objects, so only the two handles may still be
  // asked.
  World::Current().Step();
  r->onUpdate = [](Recorder& self) { Destroy(self.GetSceneObject()); };
  World::Current().Step();
  EXPECT_FALSE(ro);
  EXPECT_FALSE(rr);
}

TEST(Lifecycle, AHookThatThrowsIsLoggedAndTheFrameGoesOn) {
  ScopedLogCapture log;
  auto* a = AddRecorder(SceneObject::Create("a"), "a");
  AddRecorder(SceneObject::Create("b"), "b");
  World::Current().Step();
  Journal().clear();
  a->onUpdate = [](Recorder&) { throw std::runtime_error("boom"); };
  World::Current().Step();
  EXPECT_TRUE(log->Contains(LogLevel::Error, "Update of Recorder on 'a' failed: boom")) << log->All();
  // The Recorder notes its line before calling onUpdate, so "a.Update" is there despite the throw.
  // The failure neither stops b nor costs a its LateUpdate in the same frame.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
}

// Overrides no hook, so its type must report none.
struct Plain : Behaviour {
  static constexpr std::string_view TypeName = "Plain";
};

TEST(Lifecycle, ShutdownDestroysEverythingWithHooksPersistentLast) {
  Journal().clear();
  auto* game = SceneObject::Create("Game");
  // Game is made first yet must be destroyed last, so the order checked comes from its being
  // persistent and not from its age.
  World::Current().DontDestroyOnLoad(*game);
  AddRecorder(game, "game");
  AddRecorder(SceneObject::Create("a"), "a");
  Journal().clear();
  World::Current().Shutdown();
  EXPECT_EQ(Journal(), (std::vector<std::string>{"a.OnDisable", "a.OnDestroy", "game.OnDisable", "game.OnDestroy"}));
  EXPECT_EQ(SceneObject::Find("Game"), nullptr);
}

// Notes its state as its OnDestroy runs.
struct StateWatcher : Behaviour {
  static constexpr std::string_view TypeName = "StateWatcher";
  // Points outside the component, since the component is gone by the time the test looks at the
  // value. It must be set before destruction, because OnDestroy writes through it unchecked.
  ComponentState* seen = nullptr;
  void OnDestroy() override { *seen = GetState(); }
};

// The named state follows the hooks: each world step below makes one transition of the table.
TEST(Lifecycle, TheStateNamesWhereEachComponentIsInItsLife) {
  auto* o = SceneObject::Create("a");
  // Being inactive holds back Awake, which is what makes the Created state visible.
  o->SetActive(false);
  auto* r = AddRecorder(o, "a");
  EXPECT_EQ(r->GetState(), ComponentState::Created);
  o->SetActive(true);
  EXPECT_EQ(r->GetState(), ComponentState::Enabled);
  // Disabled before it has started, the component goes back to Awoken. Disabled is the state of
  // one that has already started, as seen further down.
  r->SetEnabled(false);
  EXPECT_EQ(r->GetState(), ComponentState::Awoken);
  World::Current().Step();
  EXPECT_EQ(r->GetState(), ComponentState::Awoken) << "a start queued before the disable does not run";
  // Enabling makes the start due again, so the next step carries it out.
  r->SetEnabled(true);
  World::Current().Step();
  EXPECT_EQ(r->GetState(), ComponentState::Started);
  r->SetEnabled(false);
  EXPECT_EQ(r->GetState(), ComponentState::Disabled);
  EXPECT_TRUE(r->HasStarted());
  Journal().clear();
  r->SetEnabled(true);
  EXPECT_EQ(r->GetState(), ComponentState::Started);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"a.OnEnable"})) << "Start never runs twice";

  // Starts from a value other than the expected one, so the check passes only if OnDestroy ran.
  // The state already reads Destroyed while that hook is running.
  ComponentState seen = ComponentState::Created;
  auto* w = o->AddComponent<StateWatcher>();
  w->seen = &seen;
  World::Current().DestroyImmediate(o);
  EXPECT_EQ(seen, ComponentState::Destroyed);
}

struct Killer : Behaviour {
  static constexpr std::string_view TypeName = "Killer";
  SceneObject* target = nullptr;
  // Destroys the target while the world is working through the pending starts.
  void Start() override { World::Current().DestroyImmediate(target); }
};

// Many objects made and destroyed with no frame between: the start queue sheds the destroyed
// ones (and compacts itself), yet every survivor starts once, in the order it was made, and a
// component destroyed by another's Start is not started.
TEST(Lifecycle, StartQueueShedsDestroyedComponentsAndKeepsOrder) {
  Journal().clear();
  std::vector<SceneObject*> kept;
  for (int i = 0; i < 300; ++i) {
    auto* o = SceneObject::Create("o" + std::to_string(i));
    AddRecorder(o, std::to_string(i));
    // Keeps 0, 3, 6 and so on up to 297, which is 100 objects; the other 200 are destroyed while
    // their start is still pending.
    if (i % 3 == 0)
      kept.push_back(o);
    else
      World::Current().DestroyImmediate(o);
  }
  auto* victim = SceneObject::Create("victim");
  AddRecorder(victim, "victim");
  auto* killer = SceneObject::Create("killer");
  // The killer's Start runs after the victim's, so queue one more that it destroys.
  killer->AddComponent<Killer>()->target = SceneObject::Create("late");
  // This Recorder is added after the Killer, so its Start would come later and must be dropped.
  // Adding it earlier would let it start before it is destroyed.
  AddRecorder(SceneObject::Find("late"), "late");
  Journal().clear();
  World::Current().Step();
  std::vector<std::string> seen;
  // Update lines and the like are left out, but every line of "late" is kept, so an unwanted
  // "late.Start" would show up.
  for (const auto& line : Journal())
    if (line.ends_with(".Start") || line.starts_with("late.")) seen.push_back(line);
  std::vector<std::string> expected;
  for (int i = 0; i < 300; i += 3) expected.push_back(std::to_string(i) + ".Start");
  expected.push_back("victim.Start");
  expected.push_back("late.OnDisable");
  expected.push_back("late.OnDestroy");
  EXPECT_EQ(seen, expected);
  // The survivors would otherwise stay in the shared world. "late" is not in this list because the
  // Killer has already destroyed it.
  for (auto* o : kept) World::Current().DestroyImmediate(o);
  World::Current().DestroyImmediate(victim);
  World::Current().DestroyImmediate(killer);
}

TEST(Lifecycle, OnlyOverriddenFrameHooksAreCalled) {
  EXPECT_EQ(ComponentType::Of<Plain>().hooks, 0);
  // The flags cover per-frame hooks alone: Recorder overrides Awake and Start as well, yet the
  // exact comparison allows just these two bits.
  EXPECT_EQ(ComponentType::Of<Recorder>().hooks, HookUpdate | HookLateUpdate);
}

}  // namespace
