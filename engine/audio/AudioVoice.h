#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "engine/assets/AudioClip.h"

namespace Engine {

// One clip sounding from its start to its end (or round and round), at any output rate. The
// position is kept as whole clip frames plus a fraction over the output rate, so it advances
// exactly: a one-second clip ends after exactly one second of output at any pair of rates.
class AudioVoice {
 public:
  AudioVoice(std::shared_ptr<AudioClip> clip, float volumeScale);

  // Adds `frames` frames of this voice, times gain, into out (interleaved, `channels` per
  // frame) at sampleRate and moves on. False once the clip has ended (or has no samples left,
  // as after the asset was destroyed).
  bool MixInto(std::span<float> out, int channels, int sampleRate, float gain, bool loop);

  // Seconds from the start of the clip.
  double Time() const;
  void Seek(double seconds);
  float volumeScale() const { return volumeScale_; }

 private:
  void UseRate(int sampleRate);

  std::shared_ptr<AudioClip> clip_;
  float volumeScale_;
  int64_t frame_ = 0;
  int64_t fraction_ = 0;  // over rate_
  int rate_ = 1;
};

}  // namespace Engine
