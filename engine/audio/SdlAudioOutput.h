#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioOutput.h"

namespace Engine {

// Plays the mix on the default sound device through SDL. The mixer runs on the main thread
// once a frame and keeps the device's queue filled a little ahead; the device drains that
// queue in real time on its own thread, so no source is ever touched off the main thread.
// Playback positions (and so the end of `isPlaying`) run ahead of what is heard by the queued
// amount, at most about a tenth of a second.
class SdlAudioOutput : public AudioOutput {
 public:
  // Starts SDL's audio and opens the default device; an AudioError with SDL's reason when it
  // cannot. The device may grant another rate or channel count than asked.
  static std::unique_ptr<SdlAudioOutput> Open(int sampleRate = 48000, int channels = 2);
  ~SdlAudioOutput() override;
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  int sampleRate() const override { return sampleRate_; }
  int channels() const override { return channels_; }
  // Tops the device's queue up to the target; the frame time does not matter here.
  void Update(AudioMixer& mixer, double unscaledDeltaTime) override;

  // Frames waiting in the device's queue.
  int64_t QueuedFrames() const;

 private:
  SdlAudioOutput(uint32_t device, int sampleRate, int channels, int deviceBufferFrames);

  uint32_t device_;
  int sampleRate_;
  int channels_;
  int64_t targetFrames_;
  std::vector<float> buffer_;
};

}  // namespace Engine
