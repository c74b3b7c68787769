// Objects and components leaving their lists, one at a time or many in one frame: the rest keep
// their order, their indices and their hook order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/World.h"
#include "tests/engine/scene/Recorder.h"

using namespace Engine;
using Testing::Journal;
using Testing::Recorder;

namespace {

// Checks as it collects: each child's own sibling index must equal its position in the parent's
// list, so a test that compares the names also proves that the stored indices were renumbered
// after a removal. The check is an EXPECT, so a wrong index is reported with the child's name and
// the walk goes on.
std::vector<std::string> Names(const Transform& parent) {
  std::vector<std::string> names;
  for (int i = 0; i < parent.GetChildCount(); ++i) {
    Transform* child = parent.GetChild(i);
    EXPECT_EQ(child->GetSiblingIndex(), i) << child->GetSceneObject()->GetName();
    names.push_back(child->GetSceneObject()->GetName());
  }
  return names;
}

// Same double check for the roots of the active scene. The size of names before the push is the
// position the root should have, so it stands in for a loop counter.
std::vector<std::string> RootNames() {
  std::vector<std::string> names;
  for (auto& root : World::Current().ActiveScene().Roots()) {
    EXPECT_EQ(root->GetTransform()->GetSiblingIndex(), static_cast<int>(names.size()));
    names.push_back(root->GetName());
  }
  return names;
}

// Numbered("c", {1, 2}) gives {"c1", "c2"}, the names the tests give to their objects.
std::vector<std::string> Numbered(const std::string& prefix, const std::vector<int>& numbers) {
  std::vector<std::string> names;
  for (int n : numbers) names.push_back(prefix + std::to_string(n));
  return names;
}

// Runs one frame in which act runs from an Update.
void InAFrame(const std::function<void()>& act) {
  // The driver is created without a parent, so it is a root itself and stands behind those that
  // already exist.
  auto* driver = SceneObject::Create("driver")->AddComponent<Recorder>();
  driver->tag = "driver";
  World::Current().Step();  // its Start
  // Set after the first Step, so act cannot run in that one and runs during the second. The
  // captures are references, which holds because the driver is gone before this function returns.
  driver->onUpdate = [&](Recorder&) { act(); };
  World::Current().Step();
  // Taken out at once, so that callers comparing RootNames afterwards don't find the driver among
  // the roots.
  World::Current().DestroyImmediate(driver->GetSceneObject());
}

TEST(RemovalOrder, SiblingsDestroyedInAFrameOrAtOnceLeaveTheRestInOrder) {
  // Both passes share one world, so the cleanup at the end of the body must leave no root behind
  // for the second.
  for (bool inAFrame : {true, false}) {
    SCOPED_TRACE(inAFrame ? "in a frame" : "at once");
    auto* parent = SceneObject::Create("parent");
    std::vector<SceneObject*> children, roots;
    for (int i = 0; i < 12; ++i)
      children.push_back(SceneObject::Create("c" + std::to_string(i), parent->GetTransform()));
    for (int i = 0; i < 6; ++i) roots.push_back(SceneObject::Create("r" + std::to_string(i)));
    auto act = [&] {
      // Covers the first child, one in the middle, two neighbours and the last. Of twelve, seven
      // stay.
      for (int i : {0, 3, 6, 7, 11}) Destroy(children[static_cast<size_t>(i)]);
      // Asked out of order on purpose: parent is root 0, so r5, the last root, goes first, then r1
      // and r2 from the middle.
      for (int i : {5, 1, 2}) Destroy(roots[static_cast<size_t>(i)]);
    };
    if (inAFrame)
      InAFrame(act);
    else
      act();
    EXPECT_EQ(Names(*parent->GetTransform()), Numbered("c", {1, 2, 4, 5, 8, 9, 10}));
    std::vector<std::string> expectedRoots = {"parent"};
    for (auto& name : Numbered("r", {0, 3, 4})) expectedRoots.push_back(name);
    EXPECT_EQ(RootNames(), expectedRoots);

    // Moves and additions after the removals find the right places.
    children[9]->GetTransform()->SetAsFirstSibling();
    SceneObject::Create("c12", parent->GetTransform());
    // With c9 in front and c12 at the end the order is c9 c1 c2 c4 c5 c8 c10 c12. Taking c1 out
    // and putting it at index 3 gives c9 c2 c4 c1 c5 and so on: the index counts in the finished
    // list.
    children[1]->GetTransform()->SetSiblingIndex(3);
    EXPECT_EQ(Names(*parent->GetTransform()),
              (std::vector<std::string>{"c9", "c2", "c4", "c1", "c5", "c8", "c10", "c12"}));
    World::Current().DestroyImmediate(parent);
    for (int i : {0, 3, 4}) World::Current().DestroyImmediate(roots[static_cast<size_t>(i)]);
    EXPECT_TRUE(RootNames().empty());
  }
}

// Notes how many siblings it still has, and their names, as its OnDestroy runs.
struct SiblingWatcher : Behaviour {
  static constexpr std::string_view TypeName = "SiblingWatcher";
  // Runs while the object is still in its parent's list, so the line names the object itself as
  // well. It needs a parent: a root would have no list to read here.
  void OnDestroy() override {
    std::string line = GetSceneObject()->GetName() + " sees";
    for (auto& sibling : GetTransform()->GetParent()->Children()) line += " " + sibling->GetName();
    Journal().push_back(line);
  }
};

// Destroyed one by one at the end of the frame, in the order asked: each goes while the ones
// after it are still there, and every hook sees its siblings whole and in order.
TEST(RemovalOrder, HooksOfSiblingsGoingInOneFrameSeeThoseLeftInOrder) {
  Journal().clear();
  auto* parent = SceneObject::Create("parent");
  std::vector<SceneObject*> children;
  for (int i = 0; i < 4; ++i) {
    children.push_back(SceneObject::Create("c" + std::to_string(i), parent->GetTransform()));
    children.back()->AddComponent<SiblingWatcher>();
  }
  InAFrame([&] {
    for (int i : {1, 0, 3}) Destroy(children[static_cast<size_t>(i)]);
  });
  std::vector<std::string> seen;
  // The driver's Recorder writes to the same journal, so the lines of the watchers are picked out
  // by their text.
  for (const auto& line : Journal())
    if (line.find(" sees") != std::string::npos) seen.push_back(line);
  // c1 goes first and sees all four. c0 then misses c1, and c3 misses both, though all three were
  // asked for in the same Update.
  EXPECT_EQ(seen, (std::vector<std::string>{"c1 sees c0 c1 c2 c3", "c0 sees c0 c2 c3", "c3 sees c2 c3"}));
  EXPECT_EQ(Names(*parent->GetTransform()), (std::vector<std::string>{"c2"}));
}

TEST(RemovalOrder, ComponentsAndUpdatesKeepTheirOrderAsOthersGo) {
  Journal().clear();
  auto* o = SceneObject::Create("o");
  std::vector<Recorder*> own;
  for (int i = 0; i < 5; ++i) {
    own.push_back(o->AddComponent<Recorder>());
    own.back()->tag = "k" + std::to_string(i);
  }
  std::vector<Recorder*> others;
  for (int i = 0; i < 6; ++i) {
    others.push_back(SceneObject::Create("u" + std::to_string(i))->AddComponent<Recorder>());
    others.back()->tag = "u" + std::to_string(i);
  }
  // Gets the Starts of all eleven recorders out of the way before anything is removed.
  World::Current().Step();
  // Outside a frame, many at once: the update list is left with holes.
  for (int i : {1, 2, 4}) World::Current().DestroyImmediate(others[static_cast<size_t>(i)]->GetSceneObject());
  InAFrame([&] {
    Destroy(own[1]);
    Destroy(own[3]);
  });
  std::vector<std::string> components;
  // The Transform is listed as a component too but is no Recorder. The pointer comparison keeps it
  // away from the cast that reads the tag.
  for (auto& c : o->Components())
    components.push_back(c->GetType().name +
                         (c.get() == o->GetTransform() ? "" : ":" + static_cast<Recorder&>(*c).tag));
  EXPECT_EQ(components, (std::vector<std::string>{"Transform", "Recorder:k0", "Recorder:k2", "Recorder:k4"}));

  // Added after the removals, so it must land behind u5 and not in a place that one of the
  // destroyed left free.
  auto* late = SceneObject::Create("u6")->AddComponent<Recorder>();
  late->tag = "u6";
  World::Current().Step();  // its Start
  // Drops what earlier frames wrote, so the journal holds the calls of exactly one frame.
  Journal().clear();
  World::Current().Step();
  std::vector<std::string> updates;
  for (const auto& line : Journal())
    if (line.ends_with(".Update")) updates.push_back(line.substr(0, line.find('.')));
  // Updates follow the order of creation: the three left on o, then the three others left, then
  // the late one.
  EXPECT_EQ(updates, (std::vector<std::string>{"k0", "k2", "k4", "u0", "u3", "u5", "u6"}));
}

TEST(RemovalOrder, ShutdownGoesFromTheLastRootToTheFirst) {
  Journal().clear();
  for (int i = 0; i < 4; ++i) {
    auto* root = SceneObject::Create("r" + std::to_string(i));
    root->AddComponent<Recorder>()->tag = "r" + std::to_string(i);
    auto* child = SceneObject::Create("c" + std::to_string(i), root->GetTransform());
    child->AddComponent<Recorder>()->tag = "c" + std::to_string(i);
  }
  // Clears the lines written during setup, so those read below come from Shutdown.
  Journal().clear();
  World::Current().Shutdown();
  std::vector<std::string> destroyed;
  for (const auto& line : Journal())
    if (line.ends_with(".OnDestroy")) destroyed.push_back(line.substr(0, line.find('.')));
  // Roots go in reverse, but within a root the parent's hook runs before its child's: r3 comes
  // before c3.
  EXPECT_EQ(destroyed, (std::vector<std::string>{"r3", "c3", "r2", "c2", "r1", "c1", "r0", "c0"}));
  EXPECT_TRUE(RootNames().empty());
}

}  // namespace
