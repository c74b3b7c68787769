/*
 * Tests sound playback from AudioSource through AudioMixer to the output. Sources register what
 * they play with the shared mixer, and time moves only when frames are mixed: World::Run does that
 * at 60 steps a second, and MixFrames pulls frames directly so their samples can be inspected.
 * Clips of one constant value make the expected level simple arithmetic. Because the mixer is
 * shared, sources left playing by a test add to whatever it mixes next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/audio/AudioError.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SdlAudioOutput.h"
#include "engine/audio/SilentAudioOutput.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

using namespace Engine;

namespace {

// A clip of `seconds` holding one value in every sample.
std::shared_ptr<AudioClip> Constant(float value, float seconds = 1.0f, int frequency = 48000, int channels = 1) {
  // The frame count is cut to a whole number and then multiplied by the channels, since samples
  // are interleaved.
  auto frames = static_cast<size_t>(seconds * frequency);
  return std::make_shared<AudioClip>("constant", channels, frequency, std::vector<float>(frames * channels, value));
}

AudioSource* NewSource(std::shared_ptr<AudioClip> clip = nullptr) {
  auto* source = SceneObject::Create("Speaker")->AddComponent<AudioSource>();
  source->clip = std::move(clip);
  return source;
}

std::vector<float> MixFrames(int frames) {
  // -9 lies far outside the levels used here, so a sample that Mix leaves unwritten shows up in
  // the comparisons.
  std::vector<float> out(static_cast<size_t>(frames * AudioMixer::Instance().channels()), -9.0f);
  AudioMixer::Instance().Mix(out);
  return out;
}

TEST(AudioSource, PlayAdvancesOnTheFrameClockAndStopRewinds) {
  auto* source = NewSource(Constant(0.5f, 1.0f, 44100));
  EXPECT_FALSE(source->isPlaying());
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(source->time(), 0.0f);
  World::Current().Run(30);
  // 30 steps at 60 a second make half a second, whatever the clip's own rate.
  EXPECT_NEAR(source->time(), 0.5f, 1e-6);
  source->Play();
  EXPECT_EQ(source->time(), 0.0f) << "Play restarts from the beginning";
  World::Current().Run(6);
  EXPECT_NEAR(source->time(), 0.1f, 1e-6);
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->time(), 0.0f);
  World::Current().Run(6);
  EXPECT_EQ(source->time(), 0.0f);
}

TEST(AudioSource, PlayingEndsWhenTheClipEnds) {
  // A one-second clip at several rates ends after exactly 60 frames of the 48 kHz silent output.
  for (int frequency : {48000, 44100, 22050, 8000, 96000}) {
    SCOPED_TRACE(frequency);
    auto* source = NewSource(Constant(0.1f, 1.0f, frequency));
    source->Play();
    World::Current().Run(59);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 59.0f / 60, 1e-5);
    World::Current().Run(1);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0f);
    EXPECT_EQ(AudioMixer::Instance().SoundingCount(), 0u);
  }
}

TEST(AudioSource, LoopKeepsPlayingUntilTurnedOff) {
  auto* source = NewSource(Constant(0.1f, 1.0f, 22050));
  source->loop = true;
  source->Play();
  World::Current().Run(150);
  EXPECT_TRUE(source->isPlaying());
  // 150 steps are 2.5 s, so two laps are complete and the third is halfway through.
  EXPECT_NEAR(source->time(), 0.5f, 1e-5);
  source->loop = false;
  // The lap stands at step 30 of 60, so 29 more steps leave it one short of the end.
  World::Current().Run(29);
  EXPECT_TRUE(source->isPlaying());
  World::Current().Run(1);
  EXPECT_FALSE(source->isPlaying()) << "the lap under way is the last";
}

TEST(AudioSource, SetTimeSeeksThePlayingClip) {
  auto* source = NewSource(Constant(0.1f, 2.0f));
  source->SetTime(1.0f);
  EXPECT_EQ(source->time(), 0.0f) << "nothing plays, nothing to seek";
  source->Play();
  source->SetTime(1.5f);
  EXPECT_NEAR(source->time(), 1.5f, 1e-6);
  // Half a second is left after the seek to 1.5 s, which is 30 steps.
  World::Current().Run(29);
  EXPECT_TRUE(source->isPlaying());
  World::Current().Run(1);
  EXPECT_FALSE(source->isPlaying());
  source->Play();
  source->SetTime(99);
  // The seek alone is not checked for ending the clip; a frame is mixed first so the mixer can
  // meet the position past the end.
  MixFrames(1);
  EXPECT_FALSE(source->isPlaying()) << "a seek past the end ends the clip";
}

TEST(AudioSource, OneShotsPlayOnTopAndEndOnTheirOwn) {
  auto* source = NewSource(Constant(0.1f, 1.0f));
  source->PlayOneShot(Constant(0.2f, 0.25f, 44100));
  EXPECT_TRUE(source->isPlaying()) << "a one-shot alone counts as playing";
  EXPECT_EQ(source->time(), 0.0f);
  // A quarter-second one-shot lasts 15 steps. This first one therefore overlaps the clip for 5
  // steps, and the second runs for 10 steps beyond that.
  World::Current().Run(10);
  source->Play();
  source->PlayOneShot(Constant(0.3f, 0.25f));
  World::Current().Run(5);
  EXPECT_NEAR(source->time(), 5.0f / 60, 1e-6) << "one-shots leave the clip's time alone";
  source->loop = true;
  // The clip passes its end at step 60 of 65 and survives because loop was set while it was
  // playing.
  World::Current().Run(60);
  EXPECT_TRUE(source->isPlaying());
  // Only the looping clip is left: its level alone reaches the mix.
  auto out = MixFrames(4);
  for (float s : out) EXPECT_NEAR(s, 0.1f, 1e-6);
  source->PlayOneShot(Constant(0.3f, 0.25f));
  source->Stop();
  EXPECT_FALSE(source->isPlaying()) << "Stop ends the one-shots too";
}

TEST(AudioMixer, VolumeAndOneShotScaleInTheMix) {
  auto* quiet = NewSource(Constant(0.5f));
  quiet->volume = 0.4f;
  quiet->Play();
  auto out = MixFrames(8);
  ASSERT_EQ(out.size(), 16u) << "stereo at the silent output";
  // 0.5 x 0.4 = 0.2, and a mono clip reaches both output channels at full level rather than being
  // split between them.
  for (float s : out) EXPECT_NEAR(s, 0.2f, 1e-6);

  auto* loud = NewSource(Constant(0.25f));
  loud->volume = 3.0f;  // clamped to 1
  loud->Play();
  quiet->PlayOneShot(Constant(1.0f), 0.5f);  // 1 × 0.4 × 0.5
  out = MixFrames(8);
  for (float s : out) EXPECT_NEAR(s, 0.2f + 0.25f + 0.2f, 1e-6);

  // A negative volume must clamp to 0; otherwise it would invert the signal. The quiet source's
  // volume also silences its one-shot, which is still sounding.
  loud->volume = -1;
  quiet->volume = 0;
  out = MixFrames(8);
  for (float s : out) EXPECT_EQ(s, 0.0f);
}

TEST(AudioMixer, ChannelsAndRatesAreMatched) {
  // The output is set explicitly because the expected samples depend on its rate and channel
  // count.
  AudioMixer::Instance().SetOutput(std::make_unique<SilentAudioOutput>(48000, 2));
  // Stereo clip: left and right keep apart.
  std::vector<float> stereo;
  for (int i = 0; i < 100; ++i) stereo.insert(stereo.end(), {0.25f, -0.5f});
  auto* s = NewSource(std::make_shared<AudioClip>("stereo", 2, 48000, stereo));
  s->Play();
  auto out = MixFrames(3);
  // With equal rates no interpolation takes place, so the samples must match exactly.
  EXPECT_EQ(out, (std::vector<float>{0.25f, -0.5f, 0.25f, -0.5f, 0.25f, -0.5f}));
  s->Stop();

  // A 24 kHz ramp mixed at 48 kHz into one channel is interpolated halfway between samples; a
  // stereo clip into one channel is averaged.
  AudioMixer::Instance().SetOutput(std::make_unique<SilentAudioOutput>(48000, 1));
  auto* ramp = NewSource(std::make_shared<AudioClip>("ramp", 1, 24000, std::vector<float>{0.0f, 0.5f, 1.0f, 0.5f}));
  ramp->Play();
  out = MixFrames(8);
  // Output frame i reads clip position i / 2: frame 3 is at 1.5, between 0.5 and 1.0, giving 0.75.
  // Frame 7 is at 3.5 with no sample to follow, so the last value is held.
  std::vector<float> expected{0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.5f};
  ASSERT_EQ(out.size(), expected.size());
  for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], expected[i], 1e-6) << i;
  EXPECT_FALSE(ramp->isPlaying()) << "four samples at half the rate fill eight frames";
  s->Play();
  out = MixFrames(2);
  // (0.25 - 0.5) / 2 = -0.125.
  for (float v : out) EXPECT_NEAR(v, -0.125f, 1e-6);
}

TEST(AudioSource, OnlyALiveSourceSounds) {
  ScopedLogCapture log;
  auto* source = NewSource(Constant(0.5f));
  source->SetEnabled(false);
  source->Play();
  source->PlayOneShot(Constant(0.5f));
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(log->Contains(LogLevel::Warning, "AudioSource on 'Speaker' is not active and enabled; Play ignored"));

  source->SetEnabled(true);
  source->Play();
  source->PlayOneShot(Constant(0.5f));
  source->GetSceneObject()->SetActive(false);
  EXPECT_FALSE(source->isPlaying()) << "deactivating the object stops everything";
  source->GetSceneObject()->SetActive(true);
  // Activating the object again does not resume what deactivation stopped; a new Play is needed.
  EXPECT_FALSE(source->isPlaying());

  auto* noClip = NewSource();
  noClip->Play();
  noClip->PlayOneShot(nullptr);
  EXPECT_FALSE(noClip->isPlaying());
  EXPECT_TRUE(log->Contains(LogLevel::Warning, "has no clip to play"));

  auto detached = SceneObject::CreateDetached("Template");
  auto* inTemplate = detached->AddComponent<AudioSource>();
  // The clip is set so that the silence can only come from the object being detached, not from a
  // missing clip.
  inTemplate->clip = Constant(0.5f);
  inTemplate->Play();
  EXPECT_FALSE(inTemplate->isPlaying());
}

TEST(AudioMixer, DestroyedSourcesAndClipsGoQuiet) {
  auto* gone = NewSource(Constant(0.5f));
  gone->Play();
  auto clip = Constant(0.25f);
  auto* kept = NewSource(clip);
  kept->Play();
  EXPECT_EQ(AudioMixer::Instance().SoundingCount(), 2u);
  Destroy(gone->GetSceneObject());
  auto out = MixFrames(2);
  for (float s : out) EXPECT_NEAR(s, 0.25f, 1e-6);
  // The count is read after a mix, when the destroyed source has to be gone from the mixer.
  EXPECT_EQ(AudioMixer::Instance().SoundingCount(), 1u);

  clip->Destroy();  // its samples are dropped
  out = MixFrames(2);
  // The source still holds the clip, so the mixer has to cope with one whose samples vanished
  // during playback, and must end it.
  for (float s : out) EXPECT_EQ(s, 0.0f);
  EXPECT_FALSE(kept->isPlaying());
}

TEST(AudioSource, FieldsReadFromADocument) {
  auto music = Constant(0.5f);
  FieldReadContext context;
  context.document = "scene";
  // Stands in for the asset lookup: the document names its clip by string, and an unknown name
  // resolves to null.
  context.resolveAsset = [&](const std::string& name, std::type_index) -> std::shared_ptr<Object> {
    return name == "music" ? music : nullptr;
  };
  auto* source = NewSource();
  ComponentType::Of<AudioSource>().readFields(
      *source, nlohmann::json::parse(R"({"clip": {"asset": "music"}, "volume": 0.25, "loop": true})"), context);
  EXPECT_EQ(source->clip, music);
  EXPECT_EQ(source->volume, 0.25f);
  EXPECT_TRUE(source->loop);
}

TEST(SdlAudioOutput, QueuesTheMixAheadOfTheDevice) {
  // SDL's dummy driver takes sound without any hardware.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::unique_ptr<SdlAudioOutput> output;
  try {
    output = SdlAudioOutput::Open(44100, 2);
  } catch (const AudioError& e) {
    GTEST_SKIP() << e.what();
  }
  // The mixer takes ownership on the next line, so this raw pointer is good only until the output
  // is replaced at the end of the test.
  SdlAudioOutput* device = output.get();
  AudioMixer::Instance().SetOutput(std::move(output));
  // The rate is only checked to be positive, since a device need not run at the one requested.
  EXPECT_GT(AudioMixer::Instance().sampleRate(), 0);
  auto* source = NewSource(Constant(0.5f, 2.0f, 44100));
  source->Play();
  World::Current().Step();
  EXPECT_GT(device->QueuedFrames(), 0);
  EXPECT_GT(source->time(), 0.0f) << "playback moved with what was queued";
  // The upper bound limits how far one step may queue ahead of the device; the two-second clip is
  // long enough not to end first.
  EXPECT_LT(source->time(), 0.2f);
  AudioMixer::Instance().SetOutput(nullptr);  // closes the device
  // With no output given, the mixer falls back to 48000 Hz.
  EXPECT_EQ(AudioMixer::Instance().sampleRate(), 48000);
}

}  // namespace
