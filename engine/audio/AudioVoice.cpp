/*
 * Resamples one clip to the output rate and adds it to a shared buffer, keeping its position
 * between calls. The position is frame_ + fraction_ / rate_ in clip frames, with fraction_ below
 * rate_. MixInto advances it, while Seek and Time set and read it in seconds.
 */
#include "engine/audio/AudioVoice.h"

#include <algorithm>
#include <cmath>

namespace Engine {

AudioVoice::AudioVoice(std::shared_ptr<AudioClip> clip, float volumeScale)
    : clip_(std::move(clip)), volumeScale_(volumeScale) {}

void AudioVoice::UseRate(int sampleRate) {
  if (sampleRate == rate_) return;
  // Rescales the fraction so the position holds when the rate changes: 24000 over 48000 becomes
  // 22050 over 44100.
  fraction_ = fraction_ * sampleRate / rate_;
  rate_ = sampleRate;
}

bool AudioVoice::MixInto(std::span<float> out, int channels, int sampleRate, float gain, bool loop) {
  if (!clip_ || channels <= 0 || sampleRate <= 0) return false;
  const int64_t length = clip_->samples();
  const int clipChannels = clip_->channels();
  const int64_t step = clip_->frequency();
  if (length <= 0 || clipChannels <= 0 || step <= 0) return false;
  if (frame_ >= length) return false;
  UseRate(sampleRate);
  const float* data = clip_->GetData().data();
  const size_t frames = out.size() / channels;
  for (size_t f = 0; f < frames; ++f) {
    // Linear interpolation towards the next frame; the last frame of a one-shot holds.
    int64_t next = frame_ + 1 < length ? frame_ + 1 : (loop ? 0 : frame_);
    float t = static_cast<float>(fraction_) / rate_;
    const float* a = data + frame_ * clipChannels;
    const float* b = data + next * clipChannels;
    float* o = out.data() + f * channels;
    if (clipChannels == 1) {
      float s = (a[0] + (b[0] - a[0]) * t) * gain;
      for (int c = 0; c < channels; ++c) o[c] += s;
    } else if (channels == 1) {
      float sum = 0;
      for (int c = 0; c < clipChannels; ++c) sum += a[c] + (b[c] - a[c]) * t;
      o[0] += sum / clipChannels * gain;
    } else {
      // Only channels both sides have are mixed; further output channels get nothing from this
      // voice.
      for (int c = 0; c < std::min(channels, clipChannels); ++c) o[c] += (a[c] + (b[c] - a[c]) * t) * gain;
    }
    // Integer steps avoid drift: a 44100 Hz clip at 48000 Hz goes from fraction 0 to 44100, then
    // 88200, which is one frame and 40200 over.
    fraction_ += step;
    if (fraction_ >= rate_) {
      frame_ += fraction_ / rate_;
      fraction_ %= rate_;
    }
    if (frame_ >= length) {
      if (!loop) return false;
      frame_ %= length;
    }
  }
  return true;
}

double AudioVoice::Time() const {
  int frequency = clip_ ? clip_->frequency() : 0;
  if (frequency <= 0) return 0;
  return (static_cast<double>(frame_) + static_cast<double>(fraction_) / rate_) / frequency;
}

void AudioVoice::Seek(double seconds) {
  // Written as a negation so that NaN also goes to the start.
  if (!clip_ || !(seconds > 0)) {
    frame_ = fraction_ = 0;
    return;
  }
  // The cap keeps a huge time within int64_t before the cast.
  double frame = std::floor(seconds * clip_->frequency());
  frame_ = std::min(static_cast<int64_t>(std::min(frame, 9.0e18)), clip_->samples());
  fraction_ = 0;
}

}  // namespace Engine
