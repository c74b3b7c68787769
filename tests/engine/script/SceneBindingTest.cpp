/*
 * Drives scene objects from Lua and checks the outcome in C++, and the other way round. Scripts
 * look objects up by name or path, so both sides act on the same scene without passing pointers.
 */
#include <gtest/gtest.h>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/World.h"
#include "engine/script/LuaValue.h"
#include "engine/script/ScriptDomain.h"
#include "engine/script/ScriptError.h"

using namespace Engine;

namespace {

struct Counter : Behaviour {
  // Scripts pass this string to AddComponent and GetComponent.
  static constexpr std::string_view TypeName = "ScriptCounter";
};

class SceneBindingTest : public testing::Test {
 protected:
  // This runs before each test, so registering the same type again has to be harmless.
  void SetUp() override { ComponentRegistry::Register<Counter>(); }
  template <class T>
  T Run(const std::string& code) {
    return domain.Run(code, "test").As<T>();
  }
  ScriptDomain domain;
};

TEST_F(SceneBindingTest, ScriptFindsMovesAndDestroysObjects) {
  auto* main = SceneObject::Create("Main");
  auto* video = SceneObject::Create("Video", main->GetTransform());
  EXPECT_EQ(Run<std::string>("return Engine.SceneObject.Find('Main/Video').name"), "Video");
  Run<LuaValue>(R"(
    local v = Engine.SceneObject.Find('Main/Video')
    v.transform.localPosition = Engine.Vector3(1, 2, 3)
    v:SetActive(false)
  )");
  EXPECT_EQ(video->GetTransform()->GetLocalPosition(), (Vector3{1, 2, 3}));
  EXPECT_FALSE(video->IsActive());
  // Video was deactivated above and still counts as a child.
  EXPECT_EQ(Run<int>("return Engine.SceneObject.Find('Main').transform.childCount"), 1);

  // held is a global, so the handle outlives this chunk and the later Run can test it.
  Run<LuaValue>("held = Engine.SceneObject.Find('Main'); Engine.World.Destroy(held)");
  EXPECT_EQ(SceneObject::Find("Main"), nullptr);
  EXPECT_TRUE(Run<bool>("return IsNull(held)"));
}

TEST_F(SceneBindingTest, ComponentsByTypeName) {
  SceneObject::Create("Holder");
  Run<LuaValue>(R"(
    local h = Engine.SceneObject.Find('Holder')
    local c = h:AddComponent('ScriptCounter')
    c.enabled = false
  )");
  auto* c = SceneObject::Find("Holder")->GetComponent<Counter>();
  // Stops the test here, since the next line dereferences c.
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->IsEnabled());
  EXPECT_TRUE(
      Run<bool>("return Engine.SceneObject.Find('Holder'):GetComponent('ScriptCounter').gameObject.name == 'Holder'"));
  // No component is registered as Nope, and the failure reaches C++ as an exception, not as a nil
  // result.
  EXPECT_THROW(Run<LuaValue>("Engine.SceneObject.Find('Holder'):AddComponent('Nope')"), ScriptError);
}

}  // namespace
