/*
 * Exercises the transform tree through World::Current(): reparenting, world matrices, lookup by
 * name or path, inherited activity and scene loads. The matrix test changes one link of a chain at
 * a time and compares the matrix the transform hands out with one multiplied afresh from the local
 * values. The scene tests first install a source that turns a scene name into detached roots, then
 * watch which objects outlive a load. Activity and lookup meet in one rule: a search from the
 * world skips inactive objects, while a search below a given transform does not.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/scene/FieldCodec.h"
#include "engine/scene/World.h"
#include "tests/engine/scene/Recorder.h"

using namespace Engine;

namespace {

// Turns by 90 degrees leave small rounding errors, so each component is compared with a tolerance
// instead of exactly.
void ExpectNear(Vector3 a, Vector3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4);
  EXPECT_NEAR(a.y, b.y, 1e-4);
  EXPECT_NEAR(a.z, b.z, 1e-4);
}

TEST(Hierarchy, ReparentKeepsWorldPlacementOrLocalValues) {
  auto* parent = SceneObject::Create("p");
  parent->GetTransform()->SetLocalPosition({10, 0, 0});
  parent->GetTransform()->SetLocalEulerAngles({0, 0, 90});
  parent->GetTransform()->SetLocalScale({2, 2, 2});
  auto* a = SceneObject::Create("a");
  a->GetTransform()->SetLocalPosition({1, 2, 3});
  auto* b = SceneObject::Create("b");
  b->GetTransform()->SetLocalPosition({1, 2, 3});

  // Keeping the world placement means the local values must change to cancel the parent's: for a
  // lossy scale of 1 under a parent scaled by 2, the local scale has to become 0.5.
  a->GetTransform()->SetParent(parent->GetTransform(), true);
  ExpectNear(a->GetTransform()->GetPosition(), {1, 2, 3});
  ExpectNear(a->GetTransform()->GetLossyScale(), {1, 1, 1});

  b->GetTransform()->SetParent(parent->GetTransform(), false);
  ExpectNear(b->GetTransform()->GetLocalPosition(), {1, 2, 3});
  // Local (1, 2, 3) is doubled to (2, 4, 6), turned 90 degrees about z to (-4, 2, 6), then shifted
  // by the parent's 10 along x, which gives (6, 2, 6).
  ExpectNear(b->GetTransform()->GetPosition(), {10 - 4, 2, 6});
  EXPECT_EQ(parent->GetTransform()->GetChildCount(), 2);
  // b joined after a, so it comes second until SetAsFirstSibling moves it to the front.
  EXPECT_EQ(b->GetTransform()->GetSiblingIndex(), 1);
  b->GetTransform()->SetAsFirstSibling();
  EXPECT_EQ(parent->GetTransform()->GetChild(0), b->GetTransform());
}

// The world matrix from the local values up the chain, as nothing is kept.
Matrix4x4 FreshWorld(const Transform& t) {
  Matrix4x4 m = Matrix4x4::TRS(t.GetLocalPosition(), t.GetLocalRotation(), t.GetLocalScale());
  // The parent's matrix goes on the left, so a point passes through the object's own values first
  // and the root's last. The recursion ends at an object without a parent.
  return t.GetParent() ? FreshWorld(*t.GetParent()) * m : m;
}

// The step's name goes into the failure text because one call site in a loop serves several moves.
void ExpectSameMatrix(const Matrix4x4& a, const Matrix4x4& b, const std::string& step) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-4) << step << ", element " << i;
}

// Builds root > mid > leaf with a second root beside it, then changes the chain at each level. The
// leaf's matrix depends on every link above it, so a change to root or mid must reach it although
// the leaf itself was not touched.
TEST(Hierarchy, KeptWorldMatricesFollowEveryMove) {
  auto* root = SceneObject::Create("root");
  auto* other = SceneObject::Create("other");
  other->GetTransform()->SetLocalPosition({0, 5, 0});
  auto* mid = SceneObject::Create("mid", root->GetTransform());
  auto* leaf = SceneObject::Create("leaf", mid->GetTransform());
  leaf->GetTransform()->SetLocalPosition({1, 0, 0});
  Transform& t = *leaf->GetTransform();
  FieldReadContext ctx;
  ctx.document = "test";
  struct Move {
    const char* what;
    std::function<void()> apply;
  };
  // The moves add up and run in this order: mid can be put back under root only after the entry
  // before has taken it away. They capture the locals by reference, so they must run inside this
  // test.
  const Move moves[] = {
      {"root moved",
       [&] {
         root->GetTransform()->SetLocalPosition({3, 0, 0});
       }},
      {"mid turned",
       [&] {
         mid->GetTransform()->SetLocalEulerAngles({0, 0, 90});
       }},
      {"leaf scaled",
       [&] {
         t.SetLocalScale({2, 2, 2});
       }},
      // The leaf is read between the two, so the root's move finds a kept matrix under a stale one.
      {"leaf then root moved",
       [&] {
         t.SetLocalPosition({0, 2, 0});
         (void)t.GetLocalToWorldMatrix();
         root->GetTransform()->SetLocalScale({1, 3, 1});
       }},
      {"mid put under another, keeping its local values",
       [&] { mid->GetTransform()->SetParent(other->GetTransform(), false); }},
      {"mid put back, keeping its world placement", [&] { mid->GetTransform()->SetParent(root->GetTransform()); }},
      {"mid's fields written as a document writes them",
       [&] {
         // Writes the position through the type's field reader instead of SetLocalPosition, so
         // this path too must make the leaf below give up its kept matrix.
         mid->GetTransform()->GetType().readFields(*mid->GetTransform(), nlohmann::json{{"localPosition", {0, 0, 7}}},
                                                   ctx);
       }},
  };
  // Each round reads the matrix before the move, so that there is a kept one to go stale. Without
  // that read the first move could pass merely because the matrix was being worked out for the
  // first time.
  for (const Move& move : moves) {
    (void)t.GetLocalToWorldMatrix();
    move.apply();
    ExpectSameMatrix(t.GetLocalToWorldMatrix(), FreshWorld(t), move.what);
    // Multiplying the zero point yields the matrix's translation, which must agree with
    // GetPosition.
    ExpectNear(t.GetPosition(), FreshWorld(t).MultiplyPoint3x4({}));
  }
  // A copy's kept matrices are its own, not its original's.
  SceneObject* copy = World::Current().Instantiate(*mid, other->GetTransform());
  // The copy hangs under other while the original hangs under root, so a matrix carried over from
  // the original leaf would show the wrong chain.
  Transform& copiedLeaf = *copy->GetTransform()->GetChild(0);
  ExpectSameMatrix(copiedLeaf.GetLocalToWorldMatrix(), FreshWorld(copiedLeaf), "copied");
}

TEST(Hierarchy, CannotParentUnderOwnChild) {
  ScopedLogCapture log;
  auto* a = SceneObject::Create("a");
  auto* b = SceneObject::Create("b", a->GetTransform());
  // Accepting this would close a loop, and a walk up the parents such as FreshWorld's would not
  // end. The call must leave a without a parent and log an error.
  a->GetTransform()->SetParent(b->GetTransform());
  EXPECT_EQ(a->GetTransform()->GetParent(), nullptr);
  EXPECT_TRUE(log->Contains(LogLevel::Error, "inside it"));
}

TEST(Hierarchy, FindByNameAndPath) {
  auto* root = SceneObject::Create("Main");
  auto* video = SceneObject::Create("Video", root->GetTransform());
  auto* deep = SceneObject::Create("Deep", video->GetTransform());
  auto* hidden = SceneObject::Create("Hidden", root->GetTransform());
  hidden->SetActive(false);

  // A bare name matches at any depth, as "Deep" does, while a path is followed from a root, with
  // or without a leading slash. An inactive object, a missing step and an empty path each give
  // null.
  struct Case {
    const char* path;
    SceneObject* expected;
  } cases[] = {
      {"Main", root},           {"Main/Video", video}, {"/Main/Video/Deep", deep}, {"Deep", deep},
      {"Main/Hidden", nullptr}, {"Hidden", nullptr},   {"Main/Nope", nullptr},     {"", nullptr},
  };
  for (auto& c : cases) EXPECT_EQ(SceneObject::Find(c.path), c.expected) << c.path;
  // Below an object, inactive children are found too.
  EXPECT_EQ(root->GetTransform()->Find("Hidden"), hidden->GetTransform());
  // The path starts below the object searched from, so "Main" is left out.
  EXPECT_EQ(root->GetTransform()->Find("Video/Deep"), deep->GetTransform());
}

TEST(Hierarchy, ActiveInHierarchyFollowsParents) {
  auto* p = SceneObject::Create("p");
  auto* c = SceneObject::Create("c", p->GetTransform());
  p->SetActive(false);
  // The child's own flag stays set while the parent's hides it, which is why detaching the child
  // is enough to make it active again.
  EXPECT_TRUE(c->IsActive());
  EXPECT_FALSE(c->IsActiveInHierarchy());
  c->GetTransform()->SetParent(nullptr);
  EXPECT_TRUE(c->IsActiveInHierarchy());
}

TEST(Hierarchy, PersistentObjectsSurviveASceneLoad) {
  // The root's name carries the scene's name, so a lookup tells which scene was loaded.
  World::Current().SetSceneSource([](const std::string& name) {
    std::vector<std::unique_ptr<SceneObject>> roots;
    roots.push_back(SceneObject::CreateDetached("RootOf" + name));
    return roots;
  });
  World::Current().LoadSceneNow("one");
  auto* game = SceneObject::Create("Game");
  World::Current().DontDestroyOnLoad(*game);
  // A Ref can be tested after its object is destroyed, which a plain pointer cannot. The assert
  // makes sure it held something first, or reading it as empty later would prove nothing.
  Ref<SceneObject> first(SceneObject::Find("RootOfone"));
  ASSERT_TRUE(first);

  World::Current().LoadScene("two");  // outside a frame: at once
  EXPECT_FALSE(first);
  EXPECT_TRUE(SceneObject::Find("Game"));
  EXPECT_TRUE(SceneObject::Find("RootOftwo"));
  EXPECT_EQ(World::Current().ActiveScene().GetName(), "two");
}

TEST(Hierarchy, SceneLoadDuringAFrameHappensAtItsEnd) {
  World::Current().SetSceneSource([](const std::string& name) {
    std::vector<std::unique_ptr<SceneObject>> roots;
    roots.push_back(SceneObject::CreateDetached("RootOf" + name));
    return roots;
  });
  auto* r = SceneObject::Create("loader")->AddComponent<Testing::Recorder>();
  bool sawOldSceneAfterRequest = false;
  // The request comes from inside a frame, so the loader must still be found right after it. Its
  // scene is replaced once that frame ends, before the second one runs.
  r->onUpdate = [&](Testing::Recorder&) {
    World::Current().LoadScene("next");
    sawOldSceneAfterRequest = SceneObject::Find("loader") != nullptr;
  };
  World::Current().Run(2);
  EXPECT_TRUE(sawOldSceneAfterRequest);
  EXPECT_EQ(SceneObject::Find("loader"), nullptr);
  EXPECT_NE(SceneObject::Find("RootOfnext"), nullptr);
}

TEST(Hierarchy, MissingSceneIsLoggedAndNothingChanges) {
  ScopedLogCapture log;
  // The source fails by throwing. LoadScene must turn that into a log line holding the scene's
  // name and the error's text, and must not take down the old objects before the source has
  // delivered.
  World::Current().SetSceneSource([](const std::string& name) -> std::vector<std::unique_ptr<SceneObject>> {
    throw Error("no scene named '" + name + "'");
  });
  SceneObject::Create("keep");
  World::Current().LoadScene("nope");
  EXPECT_TRUE(log->Contains(LogLevel::Error, "Scene 'nope' could not be loaded: no scene named 'nope'"));
  EXPECT_NE(SceneObject::Find("keep"), nullptr);
}

}  // namespace
