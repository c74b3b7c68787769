/*
 * Checks that instantiating a detached prototype gives a live, independent copy. Plain fields,
 * enabled flags and child objects are carried over, references inside the copied tree are
 * redirected to the copies, and the prototype itself never wakes.
 */
#include <gtest/gtest.h>

#include "engine/scene/World.h"
#include "tests/engine/scene/Recorder.h"

using namespace Engine;

namespace {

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

// Both target and buddy point into the prototype's tree and must end up at the copied Eye. World
// lies outside that tree, so the copy refers to the same object.
TEST(Instantiate, DeepCopiesAndRemapsInnerReferences) {
  auto proto = SceneObject::CreateDetached("Enemy");
  auto* protoRoot = proto.get();
  // Adopting the child under a detached root keeps it detached too, so neither Pointer awakes.
  auto* child = World::Current().Adopt(SceneObject::CreateDetached("Eye"), protoRoot->GetTransform());
  auto* p = protoRoot->AddComponent<Pointer>();
  auto* q = child->AddComponent<Pointer>();
  auto* world = SceneObject::Create("World");
  p->target = child;
  p->buddy = q;
  p->outside = world;
  p->speed = 2.5f;
  p->path = {{1, 2, 3}};
  q->SetEnabled(false);
  child->GetTransform()->SetLocalPosition({0, 1, 0});

  SceneObject* copy = Instantiate(*protoRoot);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsActiveInHierarchy());
  auto* cp = copy->GetComponent<Pointer>();
  Transform* eye = copy->GetTransform()->Find("Eye");
  // Both pointers are dereferenced below, so a failed lookup has to end the test here.
  ASSERT_TRUE(cp && eye);
  EXPECT_EQ(cp->target.Get(), eye->GetSceneObject());
  EXPECT_EQ(cp->buddy.Get(), eye->GetSceneObject()->GetComponent<Pointer>());
  EXPECT_EQ(cp->outside.Get(), world);  // outside the copy: kept
  EXPECT_EQ(cp->speed, 2.5f);
  EXPECT_EQ(cp->path.size(), 1u);
  EXPECT_FALSE(cp->buddy->IsEnabled());
  EXPECT_EQ(eye->GetLocalPosition(), (Vector3{0, 1, 0}));
  // The prototype stays detached and untouched.
  EXPECT_FALSE(protoRoot->IsActiveInHierarchy());
  EXPECT_FALSE(p->HasAwoken());
}

TEST(Instantiate, CopyGetsHooksAsNewObjects) {
  Testing::Journal().clear();
  auto proto = SceneObject::CreateDetached("T");
  // The tag is set before copying. The copy logs "t.Awake" and not the default "r.Awake", which
  // shows that fields are filled in before the first hook runs.
  proto->AddComponent<Testing::Recorder>()->tag = "t";
  EXPECT_TRUE(Testing::Journal().empty());
  auto* parent = SceneObject::Create("parent");
  SceneObject* copy = World::Current().Instantiate(*proto, parent->GetTransform());
  EXPECT_EQ(copy->GetTransform()->GetParent(), parent->GetTransform());
  // There is no Start entry because no frame has been stepped since the copy was made.
  EXPECT_EQ(Testing::Journal(), (std::vector<std::string>{"t.Awake", "t.OnEnable"}));
}

}  // namespace
