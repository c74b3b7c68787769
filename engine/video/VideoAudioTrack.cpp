/*
 * Queues interleaved samples from one thread and resamples them on another, with one mutex around
 * the queue. Push appends and trims the old end; MixInto reads at a fractional position, adds to
 * what the output already holds and erases the frames it has passed.
 */
#include "engine/video/VideoAudioTrack.h"

#include <algorithm>
#include <cmath>

namespace Engine {

void VideoAudioTrack::Push(std::span<const float> samples, int channels, int sampleRate) {
  if (channels <= 0 || sampleRate <= 0) return;
  std::lock_guard lock(mutex_);
  if (channels_ == 0) {
    channels_ = channels;
    rate_ = sampleRate;
  }
  if (channels != channels_ || sampleRate != rate_) return;  // a changing layout is not followed
  samples_.insert(samples_.end(), samples.begin(), samples.end());
  // Stereo at 48000 Hz is capped at 10 * 48000 * 2 = 960000 samples. The cap is a whole number of
  // frames, so trimming keeps the channels in step.
  auto most = static_cast<size_t>(kMaxSeconds * sampleRate) * channels;
  if (samples_.size() > most) samples_.erase(samples_.begin(), samples_.begin() + (samples_.size() - most));
}

bool VideoAudioTrack::MixInto(std::span<float> out, int channels, int sampleRate) {
  std::lock_guard lock(mutex_);
  int from = channels_, rate = rate_;
  if (from <= 0 || channels <= 0 || sampleRate <= 0) return !finished_;
  float speed = speed_;
  // Source frames per output frame: 44100 Hz at speed 1 into 48000 Hz gives 0.91875. A step of 0
  // consumes nothing, so a held video keeps its samples.
  double step = std::isfinite(speed) && speed > 0 ? static_cast<double>(rate) * speed / sampleRate : 0.0;
  size_t frames = out.size() / channels;
  for (size_t f = 0; f < frames; ++f) {
    size_t available = samples_.size() / from;
    if (available == 0) break;
    // Linear interpolation towards the next frame; the last one holds until more arrives.
    size_t next = available > 1 ? static_cast<size_t>(from) : 0;
    auto t = static_cast<float>(position_);
    float* o = out.data() + f * channels;
    for (int c = 0; c < channels; ++c) {
      int source = std::min(c, from - 1);
      float a = samples_[source], b = samples_[source + next];
      float s = a + (b - a) * t;
      if (from > 1 && channels == 1) {  // mix down
        s = 0;
        for (int k = 0; k < from; ++k) s += samples_[k] + (samples_[k + next] - samples_[k]) * t;
        s /= from;
      }
      o[c] += s;
    }
    position_ += step;
    auto whole = static_cast<size_t>(position_);
    position_ -= static_cast<double>(whole);
    samples_.erase(samples_.begin(), samples_.begin() + std::min(whole, available) * from);
  }
  // False tells the caller the track is over: finished and drained. An empty queue alone is just a
  // gap.
  return !(finished_ && samples_.empty());
}

}  // namespace Engine
