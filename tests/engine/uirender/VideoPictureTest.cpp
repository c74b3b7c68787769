#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/Paths.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/UIRect.h"
#include "engine/uirender/UIRenderer.h"
#include "engine/video/VideoPlayer.h"
#include "tests/engine/render/PixelProbe.h"
#include "tests/support/TempDir.h"
#include "tests/support/VideoClips.h"

using namespace Engine;
using Testing::PixelAt;

namespace {

const Color kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1), kBlue(0, 0, 1, 1), kWhite(1, 1, 1, 1);

bool Near(Color a, Color b) {  // video colours go through YUV
  return std::abs(a.r - b.r) < 0.08f && std::abs(a.g - b.g) < 0.08f && std::abs(a.b - b.b) < 0.08f;
}

// A 16 x 16 screen filled by a raw image that shows a video player's texture.
class VideoPicture : public testing::Test {
 protected:
  void SetUp() override {
    Paths::SetShippedFolder(dir.path());
    Screen::SetSize(16, 16);
    UIRenderer::Install();
    SceneObject* canvas = UIRect::CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* picture = UIRect::CreateObject("Picture", canvas->GetTransform());
    auto* rect = static_cast<UIRect*>(picture->GetTransform());
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    rect->SetSizeDelta({0, 0});
    player = SceneObject::Create("Video")->AddComponent<VideoPlayer>();
    // The raw image holds the texture before anything plays; it is never replaced.
    picture->AddComponent<RawImage>()->SetTexture(player->texture());
  }
  void Frame() {
    player->WaitForDecoder();
    World::Current().Step();
  }
  void Play(const std::string& name, const Testing::ClipSettings& clip) {
    Testing::MakeClip(dir / name, clip);
    player->url = (dir / name).string();
    player->Play();
    Frame();  // opens, frame 0 on show
  }
  static Color Screen(int x, int y) { return PixelAt(RenderTarget::Screen(), x, y); }

  Testing::TempDir dir;
  VideoPlayer* player = nullptr;
};

TEST_F(VideoPicture, TheScreenShowsTheFrameDueAlsoAfterTheTextureChangesSize) {
  // 10 frames a second while the world steps 1/60 s: a frame is on show for 6 updates.
  Play("wide.mp4", {{kRed, kGreen}, 32, 16, 10});
  ASSERT_EQ(player->frame(), 0);
  for (auto [x, y] : {std::pair{1, 1}, {8, 8}, {14, 14}}) EXPECT_TRUE(Near(Screen(x, y), kRed));
  for (int i = 0; i < 6; ++i) Frame();
  ASSERT_EQ(player->frame(), 1);
  EXPECT_TRUE(Near(Screen(8, 8), kGreen));

  // The same number of pixels in another shape: the picture is made anew, not patched.
  uint64_t uploads = TextureCache::UploadCount();
  Play("tall.mp4", {{kBlue, kWhite}, 16, 32, 10});
  ASSERT_EQ(player->texture()->width(), 16);
  ASSERT_EQ(player->texture()->height(), 32);
  for (auto [x, y] : {std::pair{1, 1}, {8, 8}, {14, 14}}) EXPECT_TRUE(Near(Screen(x, y), kBlue));
  for (int i = 0; i < 6; ++i) Frame();
  EXPECT_TRUE(Near(Screen(8, 8), kWhite));
  EXPECT_LE(TextureCache::UploadCount() - uploads, 7u) << "at most one upload a frame";
}

}  // namespace
