/*
 * Copies detached prototypes into the world and checks that the copy is complete and stands on its
 * own. A reference to something inside the copied tree must end up at the matching part of the
 * copy, while one to an outside object stays as it was. The components defined here supply such
 * references and the targets for them. The tests own each prototype through a unique_ptr, while
 * the copies live in World::Current().
 */
#include <gtest/gtest.h>

#include "engine/scene/World.h"
#include "tests/engine/scene/Recorder.h"

using namespace Engine;

namespace {

// Covers the kinds of field a copy has to handle: references to an object and to a component, one
// that leads out of the tree, a plain number and a vector.
class Pointer : public Behaviour {
 public:
  static constexpr std::string_view TypeName = "Pointer";
  template <class V>
  static void Fields(V& v) {
    v("target", &Pointer::target);
    v("buddy", &Pointer::buddy);
    v("outside", &Pointer::outside);
    v("speed", &Pointer::speed);
    v("path", &Pointer::path);
  }
  Ref<SceneObject> target;
  Ref<Pointer> buddy;
  Ref<SceneObject> outside;
  float speed = 0;
  std::vector<Vector3> path;
};

TEST(Instantiate, DeepCopiesAndRemapsInnerReferences) {
  auto proto = SceneObject::CreateDetached("Enemy");
  auto* protoRoot = proto.get();
  // Adopt takes ownership and hands back a plain pointer. The parent is detached, so the child
  // stays out of the running world as well.
  auto* child = World::Current().Adopt(SceneObject::CreateDetached("Eye"), protoRoot->GetTransform());
  auto* p = protoRoot->AddComponent<Pointer>();
  auto* q = child->AddComponent<Pointer>();
  auto* world = SceneObject::Create("World");
  p->target = child;
  p->buddy = q;
  p->outside = world;
  p->speed = 2.5f;
  p->path = {{1, 2, 3}};
  // Disables the component that buddy points at, so following the copied reference later also
  // shows that the flag was copied.
  q->SetEnabled(false);
  child->GetTransform()->SetLocalPosition({0, 1, 0});

  SceneObject* copy = Instantiate(*protoRoot);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsActiveInHierarchy());
  auto* cp = copy->GetComponent<Pointer>();
  Transform* eye = copy->GetTransform()->Find("Eye");
  ASSERT_TRUE(cp && eye);
  // The expected object is looked up in the copy; a reference still aimed at the prototype's own
  // child would fail here.
  EXPECT_EQ(cp->target.Get(), eye->GetSceneObject());
  EXPECT_EQ(cp->buddy.Get(), eye->GetSceneObject()->GetComponent<Pointer>());
  EXPECT_EQ(cp->outside.Get(), world);  // outside the copy: kept
  EXPECT_EQ(cp->speed, 2.5f);
  EXPECT_EQ(cp->path.size(), 1u);
  EXPECT_FALSE(cp->buddy->IsEnabled());
  EXPECT_EQ(eye->GetLocalPosition(), (Vector3{0, 1, 0}));
  // The prototype stays detached and untouched.
  EXPECT_FALSE(protoRoot->IsActiveInHierarchy());
  // Components on a detached object do not awake, and copying them must not change that.
  EXPECT_FALSE(p->HasAwoken());
}

TEST(Instantiate, CopyGetsHooksAsNewObjects) {
  // The journal is shared between tests, so lines left by earlier ones must go first.
  Testing::Journal().clear();
  auto proto = SceneObject::CreateDetached("T");
  // The tag is set on the prototype, whose hooks have not run. The copy's Awake already notes "t",
  // so the field must have been copied before the hook was called.
  proto->AddComponent<Testing::Recorder>()->tag = "t";
  EXPECT_TRUE(Testing::Journal().empty());
  auto* parent = SceneObject::Create("parent");
  SceneObject* copy = World::Current().Instantiate(*proto, parent->GetTransform());
  EXPECT_EQ(copy->GetTransform()->GetParent(), parent->GetTransform());
  EXPECT_EQ(Testing::Journal(), (std::vector<std::string>{"t.Awake", "t.OnEnable"}));
}

// Names one object of a hierarchy three ways.
class Links : public Behaviour {
 public:
  static constexpr std::string_view TypeName = "Links";
  template <class V>
  static void Fields(V& v) {
    v("object", &Links::object);
    v("transform", &Links::transform);
    v("component", &Links::component);
  }
  Ref<SceneObject> object;
  Ref<Transform> transform;
  Ref<Component> component;
};

// Sits on each object of the tree, so that a component reference has something to name at each
// level.
class Marker : public Component {
 public:
  static constexpr std::string_view TypeName = "Marker";
};

// Finds the same part in the prototype and in a copy. An empty path means the root itself, since
// Find searches below it. Other paths must exist, because the result is used without a null check.
SceneObject* Part(SceneObject& root, const std::string& path) {
  return path.empty() ? &root : root.GetTransform()->Find(path)->GetSceneObject();
}

// The same component is relinked to the root, the child and the grandchild in turn, and a fresh
// copy is made for each.
TEST(Instantiate, ReferencesToAnyPartOfTheCopyNameTheSamePartOfTheCopy) {
  // R holds the links; C and C/G sit below it, each with a marker.
  auto proto = SceneObject::CreateDetached("R");
  auto* c = World::Current().Adopt(SceneObject::CreateDetached("C"), proto->GetTransform());
  auto* g = World::Current().Adopt(SceneObject::CreateDetached("G"), c->GetTransform());
  for (SceneObject* o : {proto.get(), c, g}) o->AddComponent<Marker>();
  auto* links = proto->AddComponent<Links>();
  for (const std::string path : {"", "C", "C/G"}) {
    SCOPED_TRACE("linked to '" + path + "'");
    SceneObject* target = Part(*proto, path);
    links->object = target;
    links->transform = target->GetTransform();
    links->component = target->GetComponent<Marker>();
    SceneObject* copy = Instantiate(*proto);
    SceneObject* counterpart = Part(*copy, path);
    auto* copied = copy->GetComponent<Links>();
    // If both lookups gave the same object, the checks below would pass even with references that
    // were not redirected.
    ASSERT_NE(counterpart, target);
    EXPECT_EQ(copied->object.Get(), counterpart);
    EXPECT_EQ(copied->transform.Get(), counterpart->GetTransform());
    EXPECT_EQ(copied->component.Get(), counterpart->GetComponent<Marker>());
    World::Current().DestroyImmediate(copy);
  }
}

TEST(Instantiate, CopiesEachObjectsActiveFlagLayerAndEachBehavioursEnabledFlag) {
  auto proto = SceneObject::CreateDetached("R");
  auto* off = World::Current().Adopt(SceneObject::CreateDetached("Off"), proto->GetTransform());
  off->SetActive(false);
  off->SetLayer(5);
  auto* recorder = proto->AddComponent<Testing::Recorder>();
  recorder->SetEnabled(false);
  proto->AddComponent<Marker>();

  SceneObject* copy = Instantiate(*proto);
  SceneObject* copiedOff = copy->GetTransform()->Find("Off")->GetSceneObject();
  EXPECT_TRUE(copy->IsActiveInHierarchy());
  EXPECT_FALSE(copiedOff->IsActive());
  EXPECT_FALSE(copiedOff->IsActiveInHierarchy());
  EXPECT_EQ(copiedOff->GetLayer(), 5);
  // The prototype is detached, so the copy cannot take a scene from it: it joins the active one,
  // and its child with it.
  EXPECT_EQ(copy->GetScene(), &World::Current().ActiveScene());
  EXPECT_EQ(copiedOff->GetScene(), copy->GetScene());
  // Two components were added to the prototype; the third is the Transform.
  ASSERT_EQ(copy->Components().size(), 3u);
  EXPECT_FALSE(copy->GetComponent<Testing::Recorder>()->IsEnabled());
  EXPECT_NE(copy->GetComponent<Marker>(), nullptr);
}

}  // namespace
