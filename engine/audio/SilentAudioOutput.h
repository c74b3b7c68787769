#pragma once

#include <vector>

#include "engine/audio/AudioOutput.h"

namespace Engine {

// The output of headless runs: mixes as much sound as the frame clock says has passed and
// drops it, so playback positions move and clips end as they would on a device.
class SilentAudioOutput : public AudioOutput {
 public:
  explicit SilentAudioOutput(int sampleRate = 48000, int channels = 2);
  int sampleRate() const override { return sampleRate_; }
  int channels() const override { return channels_; }
  void Update(AudioMixer& mixer, double unscaledDeltaTime) override;

 private:
  int sampleRate_;
  int channels_;
  double pendingFrames_ = 0;
  std::vector<float> buffer_;
};

}  // namespace Engine
