/*
 * Sums playing sources and streams into one interleaved float buffer. Add and AddStream list a
 * sound and hook the mixer into the world's render phase; that system calls the output's Update,
 * which calls back into Mix for the frames it wants. Mix also drops whatever has finished.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/audio/SilentAudioOutput.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "engine/scene/World.h"

namespace Engine {

namespace {
std::unique_ptr<AudioMixer>& Slot() {
  static std::unique_ptr<AudioMixer> mixer;
  return mixer;
}
}  // namespace

AudioMixer& AudioMixer::Instance() {
  // The reset empties the slot, so the next call builds a fresh mixer whose systemAdded_ is false
  // and which hooks itself into the world again.
  static bool registered = ResetRegistry::Add("AudioMixer", [] { Slot().reset(); });
  (void)registered;
  auto& mixer = Slot();
  if (!mixer) mixer = std::make_unique<AudioMixer>();
  return *mixer;
}

AudioMixer::AudioMixer() : output_(std::make_unique<SilentAudioOutput>()) {}

void AudioMixer::SetOutput(std::unique_ptr<AudioOutput> output) {
  output_ = output ? std::move(output) : std::make_unique<SilentAudioOutput>();
}

void AudioMixer::Mix(std::span<float> out) {
  std::fill(out.begin(), out.end(), 0.0f);
  int channels = output_->channels();
  int rate = output_->sampleRate();
  // Cut to whole frames: 7 samples at 2 channels leave 6, and the last one stays 0.
  out = out.first(out.size() / channels * channels);
  for (size_t i = 0; i < sources_.size(); ++i) {
    if (AudioSource* source = sources_[i].Get()) source->MixInto(out, channels, rate);
  }
  std::erase_if(sources_, [](const Ref<AudioSource>& s) { return !s || !s->isPlaying(); });
  // The predicate does the mixing, once per stream. The lock keeps the stream alive meanwhile,
  // even if its owner lets go.
  std::erase_if(streams_, [&](const std::weak_ptr<AudioStream>& weak) {
    std::shared_ptr<AudioStream> stream = weak.lock();
    return !stream || !stream->MixInto(out, channels, rate);
  });
}

void AudioMixer::AddSystem() {
  if (systemAdded_) return;
  systemAdded_ = true;
  World::Current().AddSystem("audio", FramePhase::Render, [] {
    // Looked up each frame instead of captured, so the system holds no pointer to a mixer that a
    // reset destroyed.
    auto& mixer = Instance();
    mixer.output_->Update(mixer, Time::unscaledDeltaTime());
  });
}

void AudioMixer::AddStream(const std::shared_ptr<AudioStream>& stream) {
  if (!stream) return;
  AddSystem();
  streams_.push_back(stream);
}

size_t AudioMixer::StreamCount() const {
  return std::count_if(streams_.begin(), streams_.end(),
                       [](const std::weak_ptr<AudioStream>& s) { return !s.expired(); });
}

void AudioMixer::Add(AudioSource& source) {
  AddSystem();
  // A source listed twice would be mixed twice per call and play at double speed.
  if (std::find(sources_.begin(), sources_.end(), &source) == sources_.end()) sources_.emplace_back(&source);
}

size_t AudioMixer::SoundingCount() const {
  return std::count_if(sources_.begin(), sources_.end(), [](const Ref<AudioSource>& s) { return s && s->isPlaying(); });
}

}  // namespace Engine
