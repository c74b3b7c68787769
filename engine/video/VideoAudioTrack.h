#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>

#include "engine/audio/AudioStream.h"

namespace Engine {

// The sound of a playing video: the decoder thread pushes decoded samples, the mixer pulls
// them on the main thread at the output rate times the playback speed.
class VideoAudioTrack : public AudioStream {
 public:
  // Samples held ahead at most; older ones give way (the video cannot run that far behind).
  static constexpr double kMaxSeconds = 10;

  // Interleaved samples from the decoder thread. The first push fixes channels and rate.
  void Push(std::span<const float> samples, int channels, int sampleRate);
  // No more samples will come.
  void Finish() { finished_ = true; }
  void SetSpeed(float speed) { speed_ = speed; }

  bool MixInto(std::span<float> out, int channels, int sampleRate) override;

  int channels() const { return channels_.load(); }
  int sampleRate() const { return rate_.load(); }

 private:
  std::mutex mutex_;
  std::deque<float> samples_;
  std::atomic<int> channels_{0}, rate_{0};
  std::atomic<float> speed_{1};
  std::atomic<bool> finished_{false};
  double position_ = 0;  // fraction of a frame into the front one
};

}  // namespace Engine
