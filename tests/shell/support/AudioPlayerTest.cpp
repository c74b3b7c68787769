#include "shell/support/AudioPlayer.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace {

using Engine::AudioClip;
using Engine::AudioSource;
using Engine::World;
using Vestan::Support::AudioPlayer;

// Ten seconds of a constant, so no clip ends during a test.
std::shared_ptr<AudioClip> Clip(const std::string& name) {
  return std::make_shared<AudioClip>(name, 1, 8000, std::vector<float>(80000, 0.25f));
}

// The music object: an audio source at volume 0.8 and the player; frames are 1/60 s, so a fade
// of the default 0.5 s takes 30 frames.
class AudioPlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    music = Engine::SceneObject::Create("Music");
    source = music->AddComponent<AudioSource>();
    source->volume = 0.8f;
    player = music->AddComponent<AudioPlayer>();
  }
  // Plays a to the end of its fade-in.
  void PlayA() {
    player->Play(a);
    World::Current().Run(32);
    ASSERT_EQ(source->clip, a);
    ASSERT_TRUE(source->isPlaying());
    ASSERT_FLOAT_EQ(source->volume, 0.8f);
  }

  Engine::ScopedLogCapture log;
  std::shared_ptr<AudioClip> a = Clip("a"), b = Clip("b");
  Engine::SceneObject* music = nullptr;
  AudioSource* source = nullptr;
  AudioPlayer* player = nullptr;
};

TEST_F(AudioPlayerTest, TheClipSetBeforeStartFadesInFromSilence) {
  EXPECT_EQ(player->tweenDuration, 0.5f);
  EXPECT_EQ(player->tweenEase, Engine::Ease::Linear);
  player->clip = a;
  World::Current().Step();  // Start takes the source's volume as the target and plays
  EXPECT_EQ(source->clip, a);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_FLOAT_EQ(player->TargetVolume(), 0.8f);
  EXPECT_LT(source->volume, 0.1f);
  World::Current().Run(14);
  EXPECT_NEAR(source->volume, 0.4f, 0.03f);  // linear: half way at half the time
  World::Current().Run(17);
  EXPECT_FLOAT_EQ(source->volume, 0.8f);
  EXPECT_FALSE(player->Fade());  // forgotten once complete
}

TEST_F(AudioPlayerTest, PlayingAnotherClipFadesOutThenFadesTheNewOneIn) {
  PlayA();
  player->Play(b);
  World::Current().Run(15);
  EXPECT_EQ(source->clip, a);
  EXPECT_NEAR(source->volume, 0.4f, 0.03f);
  World::Current().Run(17);  // past 0.5 s: b started from silence
  EXPECT_EQ(source->clip, b);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_LT(source->time(), 0.1f);
  EXPECT_LT(source->volume, 0.1f);
  World::Current().Run(31);
  EXPECT_FLOAT_EQ(source->volume, 0.8f);
  EXPECT_FALSE(player->Fade());
}

TEST_F(AudioPlayerTest, TheSameClipRestartsFromTheBeginning) {
  PlayA();
  World::Current().Run(60);
  EXPECT_GT(source->time(), 1.0f);
  player->Play(a);
  World::Current().Run(32);
  EXPECT_EQ(source->clip, a);
  EXPECT_LT(source->time(), 0.1f);
}

TEST_F(AudioPlayerTest, AGivenVolumeStaysTheTargetForLaterClips) {
  player->Play(a, 0.3f);  // before Start: the source's 0.8 does not replace it
  EXPECT_FLOAT_EQ(player->TargetVolume(), 0.3f);
  World::Current().Run(32);
  EXPECT_FLOAT_EQ(source->volume, 0.3f);
  player->Play(b);
  World::Current().Run(64);
  EXPECT_EQ(source->clip, b);
  EXPECT_FLOAT_EQ(source->volume, 0.3f);
}

TEST_F(AudioPlayerTest, WithoutDurationTheClipChangesAtOnce) {
  PlayA();
  player->tweenDuration = 0;
  player->Play(b);
  World::Current().Step();
  EXPECT_EQ(source->clip, b);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->volume, 0.8f);
  EXPECT_FALSE(player->Fade());
}

TEST_F(AudioPlayerTest, StopDuringAFadeOutCancelsThePendingFadeIn) {
  PlayA();
  player->Play(b);
  World::Current().Run(10);
  float left = source->volume;
  EXPECT_GT(left, 0.4f);
  EXPECT_LT(left, 0.8f);
  player->Stop();
  EXPECT_FALSE(source->isPlaying());
  World::Current().Run(60);
  EXPECT_EQ(source->clip, a);  // b never came in
  EXPECT_FALSE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->volume, left);  // where the fade left it
  EXPECT_FALSE(player->Fade());

  player->Play(b);  // the next fade-in starts from silence again
  World::Current().Step();
  EXPECT_EQ(source->clip, b);
  EXPECT_LT(source->volume, 0.1f);
}

TEST_F(AudioPlayerTest, AnInactiveOrDisabledPlayerIgnoresPlay) {
  World::Current().Step();  // started with no clip: silent
  struct Case {
    const char* what;
    std::function<void(bool)> set;
  };
  const std::vector<Case> cases = {
      {"object", [&](bool on) { music->SetActive(on); }},
      {"player", [&](bool on) { player->SetEnabled(on); }},
      {"source", [&](bool on) { source->SetEnabled(on); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.set(false);
    player->Play(a);
    c.set(true);
    World::Current().Run(40);
    EXPECT_FALSE(source->isPlaying());  // nothing was remembered
    EXPECT_FALSE(player->Fade());
  }
}

TEST_F(AudioPlayerTest, PlayRightAfterTheComponentIsAddedFindsTheSource) {
  auto* other = Engine::SceneObject::Create("Other");
  auto* otherSource = other->AddComponent<AudioSource>();
  otherSource->volume = 0.5f;
  auto* fresh = other->AddComponent<AudioPlayer>();
  fresh->Play(a);  // before its Start
  World::Current().Run(32);
  EXPECT_EQ(otherSource->clip, a);
  EXPECT_FLOAT_EQ(otherSource->volume, 0.5f);  // Start did not fade it in a second time
}

TEST_F(AudioPlayerTest, APlayerDestroyedDuringAFadeEndsItsFade) {
  PlayA();
  player->Play(b);
  World::Current().Run(5);
  Engine::Destroy(player);
  World::Current().Run(60);
  EXPECT_EQ(source->clip, a);
  EXPECT_GT(source->volume, 0.0f);  // the fade stopped where it was
}

}  // namespace
