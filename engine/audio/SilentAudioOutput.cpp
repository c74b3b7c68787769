#include "engine/audio/SilentAudioOutput.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioMixer.h"

namespace Engine {

namespace {
// A long stall is mixed in pieces of this many frames, so memory stays small.
constexpr int64_t kChunkFrames = 4096;
// A frame's share of samples (1/60 s × 48000, say) lands a hair off a whole number.
constexpr double kRoundingSlack = 1e-6;
}  // namespace

SilentAudioOutput::SilentAudioOutput(int sampleRate, int channels)
    : sampleRate_(std::max(sampleRate, 1)), channels_(std::max(channels, 1)) {}

void SilentAudioOutput::Update(AudioMixer& mixer, double unscaledDeltaTime) {
  if (!(unscaledDeltaTime > 0)) return;
  pendingFrames_ += unscaledDeltaTime * sampleRate_;
  double whole = std::floor(pendingFrames_ + kRoundingSlack);
  pendingFrames_ = std::max(pendingFrames_ - whole, 0.0);
  for (auto left = static_cast<int64_t>(whole); left > 0;) {
    int64_t frames = std::min(left, kChunkFrames);
    buffer_.resize(static_cast<size_t>(frames * channels_));
    mixer.Mix(buffer_);
    left -= frames;
  }
}

}  // namespace Engine
