#include "shell/support/CameraBlur.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "tests/shell/support/SceneDrawing.h"

namespace {

using Engine::Color;
using Engine::World;
using Vestan::Support::CameraBlur;

constexpr int kSide = 32;

// A camera seeing a white left half and a black right half: one hard vertical edge.
class CameraBlurTest : public testing::Test {
 protected:
  CameraBlurTest() {
    World::Current().SetClock(std::make_unique<Engine::ManualClock>(0.1));
    camera = Testing::MakeOrthoCamera("Camera", {0, 0, -10}, 1, target);
    camera->SetEnabled(false);
    Testing::MakeShape("White", {-1, 0, 0}, 2, Testing::Flat(Color(1, 1, 1, 1)));
  }
  std::vector<uint8_t> Picture() {
    camera->Render();
    return Engine::RenderTarget::Of(*target).ReadRGBA(0, 0, kSide, kSide);
  }
  // Red of a pixel in the middle row.
  float Red(const std::vector<uint8_t>& picture, int x) { return picture[((kSide / 2) * kSide + x) * 4] / 255.0f; }
  CameraBlur* AddBlur() {
    Engine::ScopedLogCapture quiet;
    auto* blur = camera->GetSceneObject()->AddComponent<CameraBlur>();
    World::Current().Step();  // the shader is made ready before the first frame
    return blur;
  }

  std::shared_ptr<Engine::RenderTexture> target = std::make_shared<Engine::RenderTexture>(kSide, kSide, 24);
  Engine::Camera* camera = nullptr;
};

TEST_F(CameraBlurTest, NoStrengthCopiesExactlyAndStrengthBlendsTheEdge) {
  std::vector<uint8_t> plain = Picture();
  ASSERT_EQ(Red(plain, kSide / 2 - 1), 1.0f);
  ASSERT_EQ(Red(plain, kSide / 2), 0.0f);
  CameraBlur* blur = AddBlur();
  EXPECT_EQ(blur->shader->GetName(), "Hidden/GaussianBlur");  // no bundle: the built-in program

  std::vector<uint8_t> blurred = Picture();  // the default strength, on an eighth-size copy
  for (int x : {kSide / 2 - 1, kSide / 2}) {
    EXPECT_GT(Red(blurred, x), 0.15f) << x;
    EXPECT_LT(Red(blurred, x), 0.85f) << x;
  }
  EXPECT_GT(Red(blurred, 1), Red(blurred, kSide - 2));

  blur->SetBlur(0);
  EXPECT_EQ(Picture(), plain);
  blur->SetBlur(-3);
  EXPECT_EQ(Picture(), plain);

  // Animated back to nothing in half a second: a plain copy again.
  blur->SetBlur(128);
  blur->DOBlur(0, 0.5f);
  World::Current().Run(3);
  EXPECT_GT(blur->GetBlur(), 0);
  EXPECT_NE(Picture(), plain);
  World::Current().Run(4);
  EXPECT_EQ(blur->GetBlur(), 0);
  EXPECT_EQ(Picture(), plain);
}

TEST_F(CameraBlurTest, TheMaterialCarriesTheStrengthAndIsRemadeAfterDisabling) {
  CameraBlur* blur = AddBlur();
  EXPECT_EQ(blur->GetMadeMaterial(), nullptr);  // made on first use
  auto first = blur->Material();
  ASSERT_NE(first, nullptr);
  EXPECT_FLOAT_EQ(first->GetFloat("_Value"), 128 * 8 * 0.000001f);  // the configured strength at once
  EXPECT_TRUE(Engine::HasFlag(first->hideFlags, Engine::HideFlags::DontSave));
  blur->SetBlur(64);
  EXPECT_FLOAT_EQ(first->GetFloat("_Value"), 0.000512f);
  blur->SetEnabled(false);
  EXPECT_EQ(blur->GetMadeMaterial(), nullptr);
  blur->SetEnabled(true);
  EXPECT_NE(blur->Material(), first);
  EXPECT_FLOAT_EQ(blur->Material()->GetFloat("_Value"), 0.000512f);
}

}  // namespace
