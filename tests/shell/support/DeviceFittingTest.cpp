/*
 * Checks three components that fit a UI to a phone. MobileAdaptation and MobileLowEnd are steered
 * by static members, which take effect when a component is added or enabled, so the order of
 * setting and adding matters. The MobileLowEnd fixture holds an image and an effect whose state
 * shows whether the fits are in force. The input tests send simulated taps and read the focus from
 * both the field and the event system.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/assets/Texture2D.h"
#include "engine/input/InputSimulator.h"
#include "engine/platform/Screen.h"
#include "engine/scene/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UIRect.h"
#include "shell/support/MobileAdaptation.h"
#include "shell/support/MobileInput.h"
#include "shell/support/MobileLowEnd.h"
#include "shell/support/Moving2D.h"
#include "tests/engine/ui/UIFixture.h"

namespace {

using Engine::Vector2;
using Engine::World;
using namespace Vestan::Support;

// The canvas height is 720 x height / width, and the inset is half of what exceeds 720 x ratio.
// For 1080x2160 at 1.75 that is 1440 - 1260 = 180, so 90; 1080x1620 gives 1080, below 1260, and
// the inset stops at 0 instead of going negative. A ratio of zero, below zero or NaN gives 0 too.
TEST(MobileAdaptation, TheInsetIsHalfTheExtraHeightOfA720WideCanvas) {
  struct Case {
    int width, height;
    float ratio;
    int32_t inset;
  } cases[] = {
      {1080, 2160, 1.75f, 90}, {1080, 1890, 1.75f, 0},         {1080, 1620, 1.75f, 0},  {1080, 2160, 0, 0},
      {1080, 2160, -1, 0},     {1080, 2160, std::nanf(""), 0}, {1080, 2000, 1.75f, 37},  // (1.8519 - 1.75) x 360
                                                                                         // = 36.7, rounded up
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.ratio);
    // Compute leaves its results in statics that outlive the case. Clearing them keeps the 90 of
    // one case from passing for the result of a later one, and gives the x components the 0
    // expected below.
    MobileAdaptation::enable = false;
    MobileAdaptation::offsetMin = MobileAdaptation::offsetMax = {};
    Engine::Screen::SetSize(c.width, c.height);
    EXPECT_EQ(MobileAdaptation::Compute(c.ratio), c.inset);
    EXPECT_EQ(MobileAdaptation::enable, c.inset > 0);
    EXPECT_EQ(MobileAdaptation::offsetMin, (Vector2{0, static_cast<float>(c.inset)}));
    EXPECT_EQ(MobileAdaptation::offsetMax, (Vector2{0, -static_cast<float>(c.inset)}));
  }
}

TEST(MobileAdaptation, RectanglesCreatedAfterTheComputationAreInset) {
  Engine::Screen::SetSize(1080, 2160);
  auto* before = Engine::UIRect::CreateObject("Before");
  before->AddComponent<MobileAdaptation>();
  Vector2 untouched = static_cast<Engine::UIRect*>(before->GetTransform())->GetOffsetMin();
  MobileAdaptation::offsetMin.x = 4;  // the x components are the script's
  ASSERT_EQ(MobileAdaptation::Compute(1.75f), 90);
  auto* after = Engine::UIRect::CreateObject("After");
  after->AddComponent<MobileAdaptation>();
  auto* rect = static_cast<Engine::UIRect*>(after->GetTransform());
  EXPECT_EQ(rect->GetOffsetMin(), (Vector2{4, 90}));
  EXPECT_EQ(rect->GetOffsetMax(), (Vector2{0, -90}));
  EXPECT_EQ(static_cast<Engine::UIRect*>(before->GetTransform())->GetOffsetMin(), untouched);
}

// An image with its normal material, a component to switch off, and the low-end switch with
// a material fit (its graphic found on the object) and a switch-off fit.
class MobileLowEndTest : public testing::Test {
 protected:
  // Fills in the fits while the object is still detached and only then hands it to the world: the
  // component applies them on being enabled, so fits set after Adopt would miss that moment. The
  // world owns the object from there on; the returned pointer and the fixture's fields only refer
  // to it.
  MobileLowEnd* Make(std::shared_ptr<Engine::Asset> lowValue) {
    auto object = Engine::UIRect::CreateDetachedObject("Panel");
    image = object->AddComponent<Engine::Image>();
    image->SetMaterial(normal);
    effect = object->AddComponent<Moving2D>();
    auto* low = object->AddComponent<MobileLowEnd>();
    MobileLowFit material;
    material.value = std::move(lowValue);
    MobileLowFit off;
    off.type = MobileLowFitType::disableBehaviour;
    off.target = effect;
    low->fits = {material, off};
    World::Current().Adopt(std::move(object));
    return low;
  }

  std::shared_ptr<Engine::Material> normal = std::make_shared<Engine::Material>("Normal", "UI/Glow");
  std::shared_ptr<Engine::Material> cheap = std::make_shared<Engine::Material>("Cheap", "UI/Default");
  Engine::Image* image = nullptr;
  Moving2D* effect = nullptr;
};

TEST_F(MobileLowEndTest, OffItDisablesItselfAndAppliesNothing) {
  MobileLowEnd* low = Make(cheap);
  EXPECT_FALSE(low->IsEnabled());
  EXPECT_EQ(image->GetMaterial(), normal);
  EXPECT_TRUE(effect->IsEnabled());
}

TEST_F(MobileLowEndTest, OnItAppliesTheFitsAndDisablingRestoresThem) {
  MobileLowEnd::enable = true;
  MobileLowEnd* low = Make(cheap);
  EXPECT_TRUE(low->IsActiveAndEnabled());
  EXPECT_EQ(image->GetMaterial(), cheap);
  EXPECT_EQ(low->fits[0].target.Get(), image);
  // The fit keeps the material it replaced in copy, and disabling puts that same object back.
  EXPECT_EQ(low->fits[0].copy, normal);
  EXPECT_FALSE(effect->IsEnabled());
  low->SetEnabled(false);
  EXPECT_EQ(image->GetMaterial(), normal);
  EXPECT_TRUE(effect->IsEnabled());
  low->SetEnabled(true);
  EXPECT_EQ(image->GetMaterial(), cheap);
}

// A texture is an asset but not a material, so the fit leaves the image with none rather than
// keeping Normal. The replaced material is still saved, so disabling brings it back.
TEST_F(MobileLowEndTest, AValueThatIsNoMaterialLeavesTheGraphicOnItsDefault) {
  MobileLowEnd::enable = true;
  MobileLowEnd* low = Make(std::make_shared<Engine::Texture2D>(2, 2, Engine::TextureFormat::RGBA32, false));
  EXPECT_EQ(image->GetMaterial(), nullptr);
  low->SetEnabled(false);
  EXPECT_EQ(image->GetMaterial(), normal);
}

class MobileInputTest : public Testing::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    SceneObject* object = Box("Name", {100, 100, 600, 100});
    field = object->AddComponent<Engine::InputField>();
    field->onEndEdit.Add([this](std::string) { ++ended; });
    object->AddComponent<MobileInput>();
  }
  using SceneObject = Engine::SceneObject;
  Engine::InputField* field = nullptr;
  int ended = 0;
};

// On the second tap the field's own press handling and MobileInput both act; the field must end up
// without focus, and editing must end once, not twice.
TEST_F(MobileInputTest, TheFirstTapFocusesTheSecondEndsEditing) {
  Engine::InputSimulator::Finger().Tap({200, 150});
  EXPECT_TRUE(field->IsFocused());
  EXPECT_EQ(eventSystem->GetCurrentSelectedGameObject(), field->GetSceneObject());
  Engine::InputSimulator::Finger().Tap({200, 150});
  EXPECT_FALSE(field->IsFocused());
  EXPECT_EQ(eventSystem->GetCurrentSelectedGameObject(), nullptr);
  EXPECT_EQ(ended, 1);
  World::Current().Run(2);
  EXPECT_FALSE(field->IsFocused());  // not taken back by the field's own press
}

// Adds the components in the reverse of the fixture's order, field last, so the result cannot hang
// on which of them handles the press first. The box spans y 500 to 600, clear of the fixture's
// field at 100 to 200.
TEST_F(MobileInputTest, ItWorksWhicheverComponentTakesThePressFirst) {
  // The switch before the field on the object.
  SceneObject* object = Place("Early", {100, 500, 600, 100});
  object->AddComponent<Engine::Image>();
  object->AddComponent<MobileInput>();
  auto* early = object->AddComponent<Engine::InputField>();
  Engine::InputSimulator::Finger().Tap({200, 550});
  ASSERT_TRUE(early->IsFocused());
  Engine::InputSimulator::Finger().Tap({200, 550});
  EXPECT_FALSE(early->IsFocused());
  EXPECT_EQ(eventSystem->GetCurrentSelectedGameObject(), nullptr);
}

}  // namespace
