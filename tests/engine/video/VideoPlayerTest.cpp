/*
 * Tests video playback by generating small clips in a temporary shipped folder and stepping the
 * world by hand, so that frame numbers, colours and end times can be checked exactly. The
 * fixture's player callbacks write starts and errors into one shared journal, which the tests
 * compare with the notifications they expect. A test makes a clip, points a new player at it,
 * calls Play, and then steps frames singly or until playback ends. The last test bypasses the
 * player and world and feeds raw bytes straight to the stream decoder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/video/VideoPlayer.h"
#include "engine/video/VideoStream.h"
#include "tests/support/TempDir.h"
#include "tests/support/VideoClips.h"

using namespace Engine;

namespace {

// A player that journals its notifications, with frames driven one at a time after the
// decoder has caught up (the frame loop itself never waits).
class VideoPlayerTest : public ::testing::Test {
 protected:
  // The clips lie in the shipped folder: a player opens content files only.
  void SetUp() override {
    // Both folders are set before a test creates a player, because urls are checked against them.
    Paths::SetShippedFolder(dir.path());
    Paths::SetHome(home.path());
  }
  // Creates a further scene object on each call and leaves earlier ones in the world; `player`
  // points at the newest only. The journal is not cleared here, so a loop that compares exact
  // entries has to clear it first. The callbacks capture the fixture and write to its journal.
  VideoPlayer* NewPlayer(const std::string& url) {
    player = SceneObject::Create("Video")->AddComponent<VideoPlayer>();
    player->url = url;
    player->started.Add([this](VideoPlayer* p) { journal.push_back("started@" + std::to_string(p->frameCount())); });
    player->errorReceived.Add([this](VideoPlayer*, const std::string& m) { journal.push_back("error:" + m); });
    return player;
  }
  // Waiting before the step makes the result independent of decoding speed: the picture due is
  // ready when the world updates, so tests can expect exact frame numbers and no accidental drops.
  void Frame() {
    player->WaitForDecoder();
    World::Current().Step();
  }
  // Frames until the player stops (at most limit); the count run.
  int RunToEnd(int limit = 400) {
    // Called right after Play, the count includes the update that opens the clip. A player that is
    // not playing gives 0, and the limit keeps a player that never ends from hanging the test.
    int frames = 0;
    while (player->isPlaying() && frames < limit) {
      Frame();
      ++frames;
    }
    return frames;
  }
  std::filesystem::path Clip(const std::string& name, Testing::ClipSettings settings) {
    std::filesystem::path path = dir / name;
    Testing::MakeClip(path, settings);
    return path;
  }
  // Encoding is lossy, so each channel may be off by just under 0.08. Alpha is not compared.
  static bool Near(Color a, Color b) {
    return std::abs(a.r - b.r) < 0.08f && std::abs(a.g - b.g) < 0.08f && std::abs(a.b - b.b) < 0.08f;
  }

  Testing::TempDir dir;
  Testing::TempDir home;
  VideoPlayer* player = nullptr;
  std::vector<std::string> journal;
};

TEST_F(VideoPlayerTest, EachFrameShowsItsColourInTheTextureAtItsTimeAndTheEndFollowsTheLast) {
  for (std::string codec : {"libx264", "mpeg4"}) {
    SCOPED_TRACE(codec);
    // Both codecs run in one test and share the journal, so the first codec's start must be
    // removed before the exact comparison below.
    journal.clear();
    std::vector<Color> colours = Testing::Cycle(10);
    NewPlayer(Clip("clip-" + codec + ".mp4", {colours, 32, 16, 10, codec}).string())->Play();
    EXPECT_TRUE(player->isPlaying());
    // Play only requests playback: no picture is on show until the first world update, and -1
    // marks that state.
    EXPECT_EQ(player->frame(), -1);

    Frame();  // opens: started, frame 0 due
    ASSERT_EQ(journal, (std::vector<std::string>{"started@10"}));
    ASSERT_EQ(player->texture()->width(), 32);
    ASSERT_EQ(player->texture()->height(), 16);
    // The world steps 1/60 s: each frame of a 10 fps clip is shown for 6 updates.
    for (int update = 0; update < 60; ++update) {
      // Integer division gives the frame due: updates 0 to 5 expect frame 0, update 6 expects
      // frame 1 and updates 54 to 59 expect frame 9.
      int64_t expected = update / 6;
      ASSERT_EQ(player->frame(), expected) << "update " << update;
      for (auto [x, y] : {std::pair{0, 0}, {31, 15}, {16, 8}})
        ASSERT_TRUE(Near(player->texture()->GetPixel(x, y), colours[expected])) << "frame " << expected;
      ASSERT_TRUE(player->isPlaying());
      // Steps after the checks, so the sixtieth step brings the time to 1.0 s, the end of ten
      // frames of 0.1 s, and playback has stopped when the loop exits.
      Frame();
    }
    EXPECT_FALSE(player->isPlaying()) << "the last frame has had its 0.1 s";
    EXPECT_EQ(player->frame(), 9) << "the last picture stays";
    EXPECT_EQ(player->droppedFrames(), 0);
    // Further updates would bring out a late or repeated notification; the journal must still hold
    // the single start.
    World::Current().Run(5);
    EXPECT_EQ(journal, (std::vector<std::string>{"started@10"}));
  }
}

TEST_F(VideoPlayerTest, SpeedScalesThePlaybackTimeAndFramesPassedOverAreDropped) {
  std::string clip = Clip("clip.mp4", {Testing::Cycle(10)}).string();
  // At speed 1 the count is the opening update plus 60 steps; speed 2 halves the steps to 30 and
  // speed 0.5 doubles them to 120. At speed 12 one step covers 12/60 = 0.2 s, or two frames: 0, 2,
  // 4, 6 and 8 are shown, then the end is reached with 9, so 1, 3, 5 and 7 are dropped in 6
  // updates.
  struct Case {
    float speed;
    int frames;  // the opening frame included
    int64_t dropped;
  };
  for (Case c : {Case{1, 61, 0}, {2, 31, 0}, {12, 6, 4}, {0.5f, 121, 0}}) {
    SCOPED_TRACE(c.speed);
    NewPlayer(clip)->playbackSpeed = c.speed;
    player->Play();
    EXPECT_EQ(RunToEnd(), c.frames);
    EXPECT_EQ(player->droppedFrames(), c.dropped);
    EXPECT_EQ(player->frame(), 9);
  }
  // The journal is kept across the cases, so four entries mean one start for each and no errors.
  EXPECT_EQ(journal.size(), 4u);
}

TEST_F(VideoPlayerTest, StopAndDisablingEndPlaybackWithoutNotifications) {
  std::string clip = Clip("clip.mp4", {Testing::Cycle(10)}).string();
  NewPlayer(clip)->Play();
  // The first of these updates opens the clip at time 0; the other nine advance it by 9/60 = 0.15
  // s, which falls within frame 1.
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(player->frame(), 1);
  player->Stop();
  EXPECT_FALSE(player->isPlaying());
  // Stop takes the frame back to -1, unlike reaching the end, which leaves the last frame number
  // in place.
  EXPECT_EQ(player->frame(), -1);
  World::Current().Run(3);

  player->Play();
  Frame();
  player->SetEnabled(false);
  EXPECT_FALSE(player->isPlaying());
  player->Play();
  EXPECT_FALSE(player->isPlaying()) << "a disabled player does not start";
  World::Current().Run(3);
  // The two entries come from the first Play and the one after Stop. Stopping, disabling and the
  // Play on the disabled player add nothing.
  EXPECT_EQ(journal, (std::vector<std::string>{"started@10", "started@10"}));
}

TEST_F(VideoPlayerTest, SourcesThatCannotPlayReportOneClearErrorAndStop) {
  std::filesystem::path good = Clip("good.mp4", {Testing::Cycle(20)});
  std::filesystem::path fast = Clip("fast.mp4", {Testing::Cycle(20), 32, 32, 10, "libx264", false, true});
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::string fastBytes;
  {
    std::ifstream in(fast, std::ios::binary);
    fastBytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  dir.Write("text.mp4", "this is not a video at all");
  std::filesystem::create_directory(dir / "folder.mp4");
  // A list of files under a video's name would have the demuxer open the files it names.
  dir.Write("playlist.mp4", "ffconcat version 1.0\nfile '" + fast.filename().string() + "'\n");
  // The two cuts fail at different moments: this half cannot be opened at all, while the part of
  // fast.mp4 below opens, starts and fails only when its pictures run out.
  dir.Write("cut-index.mp4", bytes.substr(0, bytes.size() / 2));
  dir.Write("cut-pictures.mp4", fastBytes.substr(0, fastBytes.size() * 2 / 3));
  // `message` is a part of the expected error, and `starts` tells whether playback begins before
  // that error arrives.
  struct Case {
    std::string url;
    std::string message;
    bool starts;
  };
  std::vector<Case> cases = {
      {(dir / "missing.mp4").string(), "cannot open the video '" + (dir / "missing.mp4").string() + "': no such file",
       false},
      {(dir / "folder.mp4").string(), "': it is not a file", false},
      {(dir / "text.mp4").string(), "cannot open the video", false},
      {(dir / "playlist.mp4").string(), "cannot open the video", false},
      {(dir / "cut-index.mp4").string(), "cannot open the video", false},
      {(dir / "cut-pictures.mp4").string(), "is cut short: it ends after", true},
      {"", "the video player has no url to play", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    journal.clear();
    NewPlayer(c.url)->Play();
    RunToEnd();
    // The error has already ended playback; these updates would reveal a second report of the same
    // failure.
    World::Current().Run(3);
    ASSERT_EQ(journal.size(), c.starts ? 2u : 1u) << ::testing::PrintToString(journal);
    EXPECT_EQ(journal.front().starts_with("started"), c.starts);
    EXPECT_NE(journal.back().find(c.message), std::string::npos) << journal.back();
    EXPECT_FALSE(player->isPlaying());
  }
}

// A url comes from content: it may name files of the content folders only, and nothing in it may
// reach FFmpeg as a protocol ("concat:" joins files, "pipe:" reads a descriptor, and so on).
TEST_F(VideoPlayerTest, UrlsOutsideTheContentFoldersOrWithAProtocolAreRefusedBeforeAnythingOpens) {
  // A second temporary folder, neither shipped nor home. The cases with ".." reach it as a sibling
  // of the shipped folder.
  Testing::TempDir elsewhere;
  std::string outside = (elsewhere / "clip.mp4").string();
  Testing::MakeClip(outside, {Testing::Cycle(4)});
  // The link's own path lies inside the shipped folder and only its target is outside, so
  // comparing the path text alone would let it through.
  std::filesystem::create_symlink(outside, dir / "link.mp4");
  std::string inside = Clip("inside.mp4", {Testing::Cycle(4)}).string();
  const std::string kOutside = "refused the file name";
  const std::string kProtocol = "a video player plays files of the data folder or the shipped folder only";
  struct Case {
    std::string url;
    std::string message;
  };
  std::vector<Case> cases = {
      {outside, kOutside},
      {"file://" + outside, kOutside},
      {(dir / "../" / elsewhere.path().filename() / "clip.mp4").string(), kOutside},
      {"../" + elsewhere.path().filename().string() + "/clip.mp4", kOutside},
      {(dir / "link.mp4").string(), kOutside},
      {"concat:" + inside + "|" + outside, kProtocol},
      {"subfile,,start,0,end,0,,:" + outside, kProtocol},
      {"pipe:0", kProtocol},
      {"file:" + outside, kProtocol},
      {"http://127.0.0.1:9/clip.mp4", kProtocol},
      {"https://127.0.0.1:9/clip.mp4", kProtocol},
      {"data:video/mp4;base64,AAAA", kProtocol},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    journal.clear();
    ScopedLogCapture log;
    NewPlayer(c.url)->Play();
    World::Current().Run(3);
    // A single entry that is an error also proves that no start was reported.
    ASSERT_EQ(journal.size(), 1u) << ::testing::PrintToString(journal);
    EXPECT_TRUE(journal.front().starts_with("error:")) << journal.front();
    EXPECT_NE(journal.front().find(c.message), std::string::npos) << journal.front();
    EXPECT_TRUE(log->Contains(LogLevel::Warning, "VideoPlayer on 'Video' cannot play: refused")) << log->All();
    EXPECT_FALSE(player->isPlaying());
  }
  // The same clips in the content folder play: by path, by a path relative to the folders and
  // by a file address.
  for (std::string url : {inside, std::string("inside.mp4"), "file://" + inside}) {
    SCOPED_TRACE(url);
    journal.clear();
    NewPlayer(url)->Play();
    RunToEnd();
    EXPECT_EQ(journal, (std::vector<std::string>{"started@4"}));
  }
}

TEST_F(VideoPlayerTest, FileAddressesAndAudioTracksAreAccepted) {
  std::filesystem::path clip = Clip("with sound.mp4", {Testing::Cycle(6), 32, 32, 10, "libx264", true});
  // The space is percent-encoded here, so the player must decode the address to find the file.
  NewPlayer("file://" + (dir.path() / "with%20sound.mp4").string());
  EXPECT_TRUE(player->IsAudioTrackEnabled(0));
  // Tracks count as enabled by default, and the choice can be made before the clip is opened.
  player->EnableAudioTrack(0, false);
  EXPECT_FALSE(player->IsAudioTrackEnabled(0));
  player->Play();
  // Six frames of 6 updates each plus the opening update make 37. The disabled track is still
  // counted below.
  EXPECT_EQ(RunToEnd(), 37);
  EXPECT_EQ(player->audioTrackCount(), 1);
  EXPECT_EQ(journal, (std::vector<std::string>{"started@6"}));
}

TEST_F(VideoPlayerTest, TheFirstEnabledAudioTrackSoundsThroughTheMixerAndMutedOnesAreNotDecoded) {
  std::string clip = Clip("tone.mp4", {Testing::Cycle(10), 32, 32, 10, "libx264", true}).string();
  for (bool muted : {false, true}) {
    SCOPED_TRACE(muted ? "muted" : "enabled");
    NewPlayer(clip)->EnableAudioTrack(0, !muted);
    player->Play();
    for (int i = 0; i < 12; ++i) Frame();
    // The muted pass can expect 0 only because the enabled player before it gave its stream back
    // at the end.
    EXPECT_EQ(AudioMixer::Instance().StreamCount(), muted ? 0u : 1u);
    // Room for 2400 samples for each of the mixer's channels.
    std::vector<float> out(static_cast<size_t>(AudioMixer::Instance().channels()) * 2400);
    AudioMixer::Instance().Mix(out);
    float peak = 0;
    for (float s : out) peak = std::max(peak, std::abs(s));
    if (muted)
      EXPECT_EQ(peak, 0.0f);
    else
      EXPECT_NEAR(peak, 0.125f, 0.03f) << "the tone";
    RunToEnd();
    EXPECT_EQ(AudioMixer::Instance().StreamCount(), 0u) << "let go at the end";
  }
}

TEST(VideoStream, DecodeBytesTakesWholeCutAndForeignBytesWithoutCrashing) {
  Testing::TempDir dir;
  Testing::MakeClip(dir / "clip.mp4", {Testing::Cycle(5), 32, 32, 10, "libx264", false, true});
  std::string text = dir.Read("clip.mp4");
  std::vector<uint8_t> bytes(text.begin(), text.end());
  std::string error;
  EXPECT_EQ(VideoStream::DecodeBytes(bytes, 100, error), 5) << error;
  // The second argument limits the frames decoded: 100 lets all five through, while 2 stops early
  // and is no error.
  EXPECT_EQ(VideoStream::DecodeBytes(bytes, 2, error), 2);
  // The cuts run from no bytes at all to a clip that lacks only its last 9. Even that one must
  // give -1 and a message, not a smaller count.
  for (size_t cut : {size_t{0}, size_t{7}, size_t{64}, bytes.size() / 3, bytes.size() - 9}) {
    error.clear();
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
    EXPECT_EQ(VideoStream::DecodeBytes(part, 100, error), -1) << "cut at " << cut;
    EXPECT_FALSE(error.empty());
  }
  std::vector<uint8_t> flipped = bytes;
  // Changes single bytes at 40, 137, 234 and so on, keeping the length. The result is ignored
  // because damage may or may not prevent decoding.
  for (size_t i = 40; i < flipped.size(); i += 97) flipped[i] ^= 0x5a;
  VideoStream::DecodeBytes(flipped, 100, error);  // any outcome but a crash
}

}  // namespace
