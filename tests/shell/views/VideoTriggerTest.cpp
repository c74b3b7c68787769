/*
 * Plays a generated one-second clip through a video trigger and checks what the view hears, what
 * the player does and what is logged. SetUp builds the scene: the view on Main writes each trigger
 * it receives into a journal, which the tests compare whole, so a missing, repeated or misordered
 * report fails. Play and Stop are static and find their object by name, after which Frame moves
 * the world on one step at a time. Timing is counted in steps, sixty to a second of the clip.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/RawImage.h"
#include "engine/video/VideoPlayer.h"
#include "shell/app/RenderBindings.h"
#include "shell/views/VideoTrigger.h"
#include "shell/views/View.h"
#include "tests/shell/views/ViewFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/VideoClips.h"

using namespace Engine;
using Vestan::TriggerType;
using Vestan::View;
using Vestan::Support::VideoTrigger;

namespace {

using Journal = std::vector<std::string>;

// "Main" with its view and the video object "Main/Video"; the shipped folder holds
// video/intro.mp4 (10 frames at 10 fps with a sound track), the data folder nothing.
class VideoTriggerTest : public Testing::ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    Paths::SetShippedFolder(dir / "shipped");
    Paths::SetHome(dir / "home");
    std::filesystem::create_directories(dir / "shipped/video");
    Testing::MakeClip(dir / "shipped/video/intro.mp4", {Testing::Cycle(10), 32, 32, 10, "libx264", true});
    main = SceneObject::Create("Main");
    main->AddComponent<View>()->handleTrigger.Add(
        [this](SceneObject* sender, const std::string& type, const std::string& data) {
          reports.push_back(sender->GetName() + "," + type + "," + data);
        });
    // Comes last, so that the view on Main is already listening when the trigger is created.
    trigger = VideoObject("Video", main);
  }

  // Points player at the new object's player, so after a second call Frame waits for that decoder,
  // and a test that still needs the first player must keep its own pointer. With playerFirst false
  // the trigger is added before the player it has to find.
  VideoTrigger* VideoObject(const std::string& name, SceneObject* parent, bool playerFirst = true) {
    SceneObject* object = SceneObject::Create(name, parent->GetTransform());
    if (playerFirst) player = object->AddComponent<VideoPlayer>();
    auto* t = object->AddComponent<VideoTrigger>();
    if (!playerFirst) player = object->AddComponent<VideoPlayer>();
    // Off from the start, so that an enabled player later proves that Play switched it on.
    player->SetEnabled(false);
    t->type = TriggerType::OnEvent;
    t->autoFindView = true;
    return t;
  }

  // Waits for the decoder before the step, so that the step counts expected below do not depend on
  // how fast the clip is decoded.
  void Frame() {
    player->WaitForDecoder();
    World::Current().Step();
  }
  // Frames until the end is reported (at most limit); the count run.
  int RunToEnd(int limit = 300) {
    int frames = 0;
    // Looks at the newest report alone. The limit keeps a clip whose end is not reported from
    // hanging the test; the count returned is then the limit itself.
    while ((reports.empty() || reports.back().find("video_end") == std::string::npos) && frames < limit) {
      Frame();
      ++frames;
    }
    return frames;
  }

  Testing::TempDir dir;
  SceneObject* main = nullptr;
  VideoPlayer* player = nullptr;
  VideoTrigger* trigger = nullptr;
  Journal reports;
};

TEST_F(VideoTriggerTest, TheScriptPlaysAVideoByNameMutedAndItsViewHearsTheStartAndTheEnd) {
  auto domain = MakeDomain();
  // Nothing here assigned the player: the trigger found the one on its own object.
  EXPECT_EQ(trigger->video.Get(), player);
  struct Case {
    float speed;
    int frames;  // to the reported end
  };
  // Ten pictures at 10 fps last one second: the step that starts the clip and 60 more make 61. At
  // double speed it is 1 + 30 = 31.
  for (Case c : {Case{1, 61}, {2, 31}}) {
    SCOPED_TRACE(c.speed);
    // The journal is compared whole below, so the reports of the previous speed must go first.
    reports.clear();
    ScopedLogCapture log;
    domain->Run("Vestan.Support.VideoTrigger.Play('intro', " + std::to_string(c.speed) + ")", "play");
    std::string url = (dir / "shipped/video/intro.mp4").string();
    EXPECT_TRUE(log->Contains(LogLevel::Info, "[VideoTrigger] url:" + url)) << log->All();
    EXPECT_TRUE(player->IsEnabled());
    EXPECT_FALSE(player->IsAudioTrackEnabled(0));
    EXPECT_EQ(player->url, url);

    Frame();
    EXPECT_EQ(reports, (Journal{"Video,OnEvent,video_started"}));
    EXPECT_TRUE(trigger->isPlaying);
    EXPECT_EQ(trigger->frameCount, 10);
    EXPECT_EQ(AudioMixer::Instance().StreamCount(), 0u) << "the sound track is not decoded";
    // The 1 stands for the Frame call above, which RunToEnd does not count.
    EXPECT_EQ(1 + RunToEnd(), c.frames);
    EXPECT_EQ(reports, (Journal{"Video,OnEvent,video_started", "Video,OnEvent,video_end"}));
    EXPECT_EQ(trigger->data, "video_end");
    EXPECT_FALSE(player->IsEnabled());
    EXPECT_FALSE(trigger->isPlaying);
    domain->Run("Vestan.Support.VideoTrigger.Stop()", "stop");
    World::Current().Run(3);
    EXPECT_EQ(reports.size(), 2u) << "Stop after the end does nothing";
  }
}

// The script shows the player's pictures: a raw image takes the texture the player fills (one
// for its life, so it can be handed over before anything plays), and the script reads where
// the video is.
TEST_F(VideoTriggerTest, TheScriptHandsThePlayersTextureToARawImageAndReadsItsProgress) {
  auto domain = MakeDomain();
  App::RenderBindings::Install(*domain);
  SceneObject* screen = SceneObject::Create("Screen");
  auto* image = screen->AddComponent<RawImage>();
  SetGlobal(*domain, "screen", screen);
  domain->Run(R"(
    local video = Engine.SceneObject.Find('Main/Video'):GetComponent('VideoTrigger').video
    screen:GetComponent('RawImage').texture = video.texture
    Vestan.Support.VideoTrigger.Play('intro', 1)
    table.insert(record, tostring(video.isPlaying) .. ' ' .. video.frame)
  )",
              "show");
  // The same texture object, although no picture has been decoded into it by a step yet.
  EXPECT_EQ(image->GetTexture(), player->texture());
  // The first step starts the clip; the other six make 0.1 s, the length of one picture at 10 fps,
  // so the frame read next is 1.
  for (int i = 0; i < 7; ++i) Frame();
  domain->Run(R"(
    local player = Engine.SceneObject.Find('Main/Video'):GetComponent('VideoPlayer')
    local t = screen:GetComponent('RawImage').texture
    table.insert(record, string.format('%s %d/%d %dx%d %g, texture %dx%d', tostring(player.isPlaying), player.frame,
                                       player.frameCount, player.width, player.height, player.frameRate, t.width, t.height))
    screen:GetComponent('RawImage').texture = nil
  )",
              "read");
  // Right after Play the player already counts as playing, but its frame is -1 until a picture is
  // shown.
  EXPECT_EQ(Record(*domain), (std::vector<std::string>{"true -1", "true 1/10 32x32 10, texture 32x32"}));
  EXPECT_EQ(image->GetTexture(), nullptr);
}

TEST_F(VideoTriggerTest, StopDuringPlaybackReportsTheEndOnce) {
  VideoTrigger::Play("intro", 1);
  // Well short of the 61 steps the whole clip takes, so the end reported below comes from Stop.
  for (int i = 0; i < 10; ++i) Frame();
  VideoTrigger::Stop();
  // No step lies between Stop and this check: the end is reported from within the call.
  EXPECT_EQ(reports, (Journal{"Video,OnEvent,video_started", "Video,OnEvent,video_end"}));
  EXPECT_FALSE(player->IsEnabled());
  EXPECT_FALSE(player->isPlaying());
  World::Current().Run(5);
  VideoTrigger::Stop();
  EXPECT_EQ(reports.size(), 2u);
}

TEST_F(VideoTriggerTest, AVideoThatCannotPlayLogsTheErrorAndReportsTheEnd) {
  std::filesystem::create_directories(dir / "home/data/video");
  // An update delivered a damaged copy: the data folder's file wins over the shipped one.
  dir.Write("home/data/video/intro.mp4", "not a video");
  ScopedLogCapture log;
  VideoTrigger::Play("intro", 1);
  // The error has to arrive within 20 steps; the intact clip would need 61.
  RunToEnd(20);
  // A failed video reports its end without a start, so a view that waits for the end still gets
  // it.
  EXPECT_EQ(reports, (Journal{"Video,OnEvent,video_end"}));
  EXPECT_TRUE(log->Contains(LogLevel::Warning, "[VideoTrigger] error:cannot open the video '" +
                                                   (dir / "home/data/video/intro.mp4").string() + "'"))
      << log->All();
  EXPECT_FALSE(player->IsEnabled());
  World::Current().Run(3);
  EXPECT_EQ(reports.size(), 1u);
}

TEST_F(VideoTriggerTest, PlayAndStopAddressTheObjectAtTheDefaultName) {
  SceneObject* other = SceneObject::Create("Other");
  VideoPlayer* mainPlayer = player;
  VideoTrigger* second = VideoObject("Screen", other, false);  // the player comes after the trigger
  ScopedLogCapture log;
  VideoTrigger::defaultObjectName = "Other/Screen";
  VideoTrigger::Play("intro", 1);
  EXPECT_TRUE(player->IsEnabled());
  EXPECT_FALSE(mainPlayer->IsEnabled());
  Frame();
  VideoTrigger::Stop();
  // Screen hangs below Other, which has no view, yet the reports reach the view on Main: the
  // automatic search is not limited to the object's parents.
  EXPECT_EQ(reports, (Journal{"Screen,OnEvent,video_started", "Screen,OnEvent,video_end"}));
  EXPECT_FALSE(second->isPlaying);

  for (const char* name : {"Nowhere", "Main"}) {  // no object; an object without a video trigger
    VideoTrigger::defaultObjectName = name;
    VideoTrigger::Play("intro", 1);
    VideoTrigger::Stop();
  }
  World::Current().Run(3);
  EXPECT_EQ(reports.size(), 2u);
  // The one line is the url logged by the successful Play; the two names that lead to no trigger
  // add nothing.
  EXPECT_EQ(log->Count(LogLevel::Info), 1u) << log->All();
}

}  // namespace
