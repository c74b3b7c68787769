/*
 * Checks that a component's number, times its ratio, ends up in a float parameter of a material
 * copy made for the image beside it. Make builds the object detached, sets the fields and only
 * then gives it to the world, so the setter starts with its settings in place. The tests then
 * change the number by SetValue, by a raw field write or by a tween, step the world where the
 * change needs frames, and read the copy back through Parameter.
 */
#include "shell/support/MaterialSetter.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRect.h"

namespace {

using Engine::World;
using Vestan::Support::MaterialSetter;

// An image named "Fx" carrying a setter of the dissolve material, configured before it is created.
class MaterialSetterTest : public testing::Test {
 protected:
  MaterialSetter* Make(const std::function<void(MaterialSetter&)>& configure = nullptr) {
    auto object = Engine::UIRect::CreateDetachedObject("Fx");
    image = object->AddComponent<Engine::Image>();
    auto* setter = object->AddComponent<MaterialSetter>();
    // Assigned before configure runs, so a test can still replace it, as the one without a
    // material does.
    setter->material = dissolve;
    if (configure) configure(*setter);
    World::Current().Adopt(std::move(object));
    return setter;
  }
  // Dereferences the copy unchecked, so it suits only setters that have a material; without one
  // GetCopyMaterial returns null.
  float Parameter(const MaterialSetter& s, const char* key = "_Value") const {
    return s.GetCopyMaterial()->GetFloat(key);
  }

  std::shared_ptr<Engine::Material> dissolve = std::make_shared<Engine::Material>("Dissolve", "UI/Dissolve");
  Engine::Image* image = nullptr;
};

TEST_F(MaterialSetterTest, TheGraphicGetsACopyOfItsOwnAtTheValue) {
  MaterialSetter* setter = Make();
  auto copy = setter->GetCopyMaterial();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, dissolve);
  EXPECT_EQ(image->GetMaterial(), copy);
  EXPECT_EQ(copy->GetName(), "Fx");
  EXPECT_EQ(copy->shaderName(), "UI/Dissolve");
  EXPECT_TRUE(Engine::HasFlag(copy->hideFlags, Engine::HideFlags::DontSave));
  EXPECT_TRUE(Engine::HasFlag(copy->hideFlags, Engine::HideFlags::DontUnloadUnusedAsset));
  EXPECT_EQ(Parameter(*setter), 1);
  EXPECT_EQ(setter->GetLastValue(), 1);
  EXPECT_FALSE(dissolve->HasFloat("_Value"));  // the shared material is never touched
}

TEST_F(MaterialSetterTest, EveryChangeOfTheValueReachesTheParameterTimesTheRatio) {
  struct Case {
    const char* what;
    std::function<void(MaterialSetter&)> change;
    bool frame;  // the change is seen at the next frame
    float expected;
  } cases[] = {
      {"SetValue: at once", [](MaterialSetter& s) { s.SetValue(4); }, false, 2},
      {"the field written past SetValue (as a document does): next frame",
       [](MaterialSetter& s) {
         s.GetType().readFields(s, {{"_value", 3}}, Engine::FieldReadContext{});
       },
       true, 1.5f},
      {"the ratio changed later: at the next value change",
       [](MaterialSetter& s) {
         s.ratio = 2;
         // The setter already holds 1 (the 0.5 checked below is 1 x 0.5), so the write must happen
         // even for an equal number: 1 x 2 = 2.
         s.SetValue(1);
       },
       false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MaterialSetter* setter = Make([](MaterialSetter& s) { s.ratio = 0.5f; });
    EXPECT_EQ(Parameter(*setter), 0.5f);
    c.change(*setter);
    if (c.frame) World::Current().Step();
    EXPECT_EQ(Parameter(*setter), c.expected);
  }
}

TEST_F(MaterialSetterTest, AnEmptyKeyLeavesTheCopyUntouched) {
  MaterialSetter* setter = Make([](MaterialSetter& s) { s.key = ""; });
  setter->SetValue(5);
  // Runs the per-frame path too, since a frame also picks up changes of the value.
  World::Current().Step();
  EXPECT_TRUE(setter->GetCopyMaterial()->floats().empty());
  EXPECT_EQ(setter->GetValue(), 5);
}

TEST_F(MaterialSetterTest, ATweenAnimatesTheParameterAndCallsBackAtTheEnd) {
  MaterialSetter* setter = Make();
  int completed = 0;
  setter->TweenValue(0, 1, 2, [&] { ++completed; });
  EXPECT_EQ(Parameter(*setter), 0);
  World::Current().Run(60);
  EXPECT_NEAR(Parameter(*setter), 0.75f, 0.02f);  // the default easing: out-quad, 3/4 at half time
  EXPECT_EQ(completed, 0);
  // 122 frames in all, just past the 120 that 2 s take, so the end value and the single callback
  // are both due.
  World::Current().Run(62);
  EXPECT_EQ(Parameter(*setter), 1);
  EXPECT_EQ(completed, 1);
}

TEST_F(MaterialSetterTest, ATweenEndsWithTheSetter) {
  MaterialSetter* setter = Make();
  int completed = 0;
  setter->TweenValue(0, 1, 1, [&] { ++completed; });
  World::Current().Run(10);
  // Only 10 of the tween's 60 frames have run; the 60 after the destruction would complete it if
  // it were still alive.
  Engine::Destroy(setter->GetSceneObject());
  World::Current().Run(60);
  EXPECT_EQ(completed, 0);
}

TEST_F(MaterialSetterTest, WithoutMaterialOnlyTheValueChanges) {
  MaterialSetter* setter = Make([](MaterialSetter& s) { s.material = nullptr; });
  setter->SetValue(3);
  setter->TweenValue(0, 2, 0.1f);
  // 10 frames outlast the tween of 0.1 s, which takes about 6.
  World::Current().Run(10);
  EXPECT_EQ(setter->GetValue(), 2);
  EXPECT_EQ(setter->GetCopyMaterial(), nullptr);
  EXPECT_EQ(image->GetMaterial(), nullptr);
}

}  // namespace
