#include "shell/support/CameraBlur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/document/Document.h"
#include "engine/platform/Screen.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "engine/uirender/UIRenderer.h"
#include "shell/app/ShellTypes.h"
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


// The red channel of a side x side picture, row by row from the bottom.
using Channel = std::vector<float>;

Channel RedOf(const std::vector<uint8_t>& rgba) {
  Channel red(rgba.size() / 4);
  for (size_t i = 0; i < red.size(); ++i) red[i] = rgba[i * 4] / 255.0f;
  return red;
}

// A Gaussian blur of standard deviation sigma on the CPU, one axis after the other, the
// picture's edge pixels repeated beyond it (as a clamped sampler reads).
Channel GaussianReference(const Channel& in, int side, float sigma) {
  int reach = static_cast<int>(std::ceil(4 * sigma));
  std::vector<double> weights;
  double sum = 0;
  for (int d = -reach; d <= reach; ++d) sum += weights.emplace_back(std::exp(-d * d / (2.0 * sigma * sigma)));
  auto pass = [&](const Channel& from, int dx, int dy) {
    Channel to(from.size());
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        double acc = 0;
        for (int d = -reach; d <= reach; ++d) {
          int sx = std::clamp(x + d * dx, 0, side - 1), sy = std::clamp(y + d * dy, 0, side - 1);
          acc += weights[static_cast<size_t>(d + reach)] * from[static_cast<size_t>(sy * side + sx)];
        }
        to[static_cast<size_t>(y * side + x)] = static_cast<float>(acc / sum);
      }
    return to;
  };
  return pass(pass(in, 1, 0), 0, 1);
}

float LargestDifference(const Channel& a, const Channel& b) {
  float largest = 0;
  for (size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
  return largest;
}

float MeanDifference(const Channel& a, const Channel& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
  return static_cast<float>(sum / static_cast<double>(a.size()));
}

// Blurs of a 64 x 64 picture checked against a Gaussian computed here from the unblurred one.
class CameraBlurReference : public testing::Test {
 protected:
  static constexpr int kSide = 64;
  // How far the blur may be from the exact Gaussian, in any pixel and on average (of 1, the
  // full range). Fine detail (text) reduced and scaled back up strays further than an edge.
  struct Tolerance {
    float largest, mean;
  };

  CameraBlurReference() {
    World::Current().SetClock(std::make_unique<Engine::ManualClock>(0.1));
    Engine::Screen::SetSize(kSide, kSide);
    camera = Testing::MakeOrthoCamera("Camera", {0, 0, -10}, 1, target);
    camera->SetEnabled(false);
  }
  Channel Picture() {
    camera->Render();
    return RedOf(Engine::RenderTarget::Of(*target).ReadRGBA(0, 0, kSide, kSide));
  }
  // The strength that makes a blur of sigma pixels at this zoom.
  static float StrengthFor(float sigma, int zoom) {
    return sigma / (CameraBlur::kSpreadPerValue * kSide) / (static_cast<float>(zoom) * 0.000001f);
  }
  // The camera's picture blurred at each zoom, against the reference of its unblurred picture.
  void ExpectGaussian(Tolerance tolerance) {
    Channel plain = Picture();
    Engine::ScopedLogCapture quiet;
    auto* blur = camera->GetSceneObject()->AddComponent<CameraBlur>();
    World::Current().Step();
    struct Case {
      int zoom;
      float sigma;
    };
    for (Case c : {Case{1, 2.5f}, Case{2, 3}, Case{4, 6}, Case{8, 10}}) {
      SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << ", sigma " << c.sigma);
      blur->zoom = c.zoom;
      blur->SetBlur(StrengthFor(c.sigma, c.zoom));
      ASSERT_NEAR(blur->Spread(kSide), c.sigma, 1e-3f);
      Channel blurred = Picture();
      Channel reference = GaussianReference(plain, kSide, c.sigma);
      EXPECT_LE(LargestDifference(blurred, reference), tolerance.largest);
      EXPECT_LE(MeanDifference(blurred, reference), tolerance.mean);
      // Not a copy: the far side of an edge is reached.
      EXPECT_GT(LargestDifference(blurred, plain), 0.2f);
    }
  }

  std::shared_ptr<Engine::RenderTexture> target = std::make_shared<Engine::RenderTexture>(kSide, kSide, 24);
  Engine::Camera* camera = nullptr;
};

TEST_F(CameraBlurReference, AHardEdgeBlursAsAGaussian) {
  Testing::MakeShape("White", {-1, 0, 0}, 2, Testing::Flat(Color(1, 1, 1, 1)));
  ExpectGaussian({0.025f, 0.008f});
}

TEST_F(CameraBlurReference, TextBlursAsAGaussianNotIntoFragments) {
  Engine::UIRenderer::Install();
  Engine::SceneObject* ui = Engine::UIRect::CreateObject("CameraCanvas");
  auto* canvas = ui->AddComponent<Engine::Canvas>();
  canvas->SetWorldCamera(camera);
  canvas->SetRenderMode(Engine::Canvas::RenderMode::ScreenSpaceCamera);
  Engine::SceneObject* label = Engine::UIRect::CreateObject("Label", ui->GetTransform());
  static_cast<Engine::UIRect*>(label->GetTransform())->SetSizeDelta({60, 40});
  auto* text = label->AddComponent<Engine::Text>();
  text->SetText("Mosaic\nWmi");
  text->SetFontSize(14);
  text->SetColor(Color(1, 1, 1, 1));
  World::Current().Step();
  ASSERT_GT(LargestDifference(Picture(), Channel(kSide * kSide, 0.0f)), 0.9f);  // the text is there
  ExpectGaussian({0.1f, 0.01f});
}

// A blur enabled in a scene document is live as soon as the scene is built: a camera drawn on
// request before the first frame blurs already.
TEST_F(CameraBlurTest, EnabledInADocumentItBlursBeforeItsFirstFrame) {
  App::ShellTypes::RegisterAll();
  World::Current().SetSceneSource([](const std::string& name) {
    return Engine::Document::ParseObjects(R"({"objects": [{"name": "Eye", "components": [
      {"type": "Camera", "fields": {"orthographic": true, "orthographicSize": 1}},
      {"type": "CameraBlur", "enabled": true, "fields": {"blur": 128, "zoom": 8}}]}]})",
                                          name);
  });
  World::Current().LoadSceneNow("blurred");
  Testing::MakeShape("White", {-1, 0, 0}, 2, Testing::Flat(Color(1, 1, 1, 1)));
  camera = Engine::SceneObject::Find("Eye")->GetComponent<Engine::Camera>();
  camera->GetTransform()->SetPosition({0, 0, -10});
  camera->SetTargetTexture(target);
  Engine::ScopedLogCapture quiet;
  std::vector<uint8_t> blurred = Picture();
  EXPECT_GT(Red(blurred, kSide / 2), 0.15f);
  EXPECT_LT(Red(blurred, kSide / 2 - 1), 0.85f);
}

}  // namespace
