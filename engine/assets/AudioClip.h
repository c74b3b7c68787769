#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"

namespace Engine {

// Decoded sound: interleaved float samples in [-1, 1]; the constructor clamps what lies outside
// and turns NaN into silence.
class AudioClip : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::AudioClip;
  // The most samples (all channels counted) a decoded clip may hold: 10 minutes of 48 kHz stereo.
  static constexpr size_t kMaxSamples = size_t{48000} * 60 * 10 * 2;

  AudioClip(std::string name, int channels, int frequency, std::vector<float> data);
  AssetKind Kind() const override { return kKind; }

  // Decodes WAV (PCM 8 or 16 bit, float 32 bit) or Ogg Vorbis bytes; none with the reason in
  // error.
  static std::shared_ptr<AudioClip> Decode(std::string name, std::span<const uint8_t> bytes, std::string& error);

  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  // Sample frames (one sample per channel each).
  int64_t samples() const { return channels_ > 0 ? static_cast<int64_t>(data_.size()) / channels_ : 0; }
  float length() const { return frequency_ > 0 ? static_cast<float>(samples()) / frequency_ : 0.0f; }
  std::span<const float> GetData() const { return data_; }

 protected:
  void ReleaseData() override {
    data_.clear();
    data_.shrink_to_fit();
  }

 private:
  int channels_;
  int frequency_;
  std::vector<float> data_;
};

}  // namespace Engine
