#pragma once

#include <memory>
#include <span>
#include <vector>

#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioStream.h"
#include "engine/core/Ref.h"

namespace Engine {

class AudioSource;

// Sums every sounding audio source into the output (class-wide, reset between tests). The
// output is silent until a device output is set; the world's render phase drives it once a
// frame from the first sound on.
class AudioMixer {
 public:
  static AudioMixer& Instance();

  // None puts the silent output back.
  void SetOutput(std::unique_ptr<AudioOutput> output);
  AudioOutput& GetOutput() { return *output_; }
  int sampleRate() const { return output_->sampleRate(); }
  int channels() const { return output_->channels(); }

  // Writes the sum of every sounding source into out (interleaved, channels() per frame) and
  // moves their playback on by out.size() / channels() frames.
  void Mix(std::span<float> out);

  // Called by a source that starts sounding.
  void Add(AudioSource& source);
  size_t SoundingCount() const;
  // Mixed until it is over or its owner lets it go.
  void AddStream(const std::shared_ptr<AudioStream>& stream);
  size_t StreamCount() const;

  AudioMixer();

 private:
  std::unique_ptr<AudioOutput> output_;
  void AddSystem();

  std::vector<Ref<AudioSource>> sources_;
  std::vector<std::weak_ptr<AudioStream>> streams_;
  bool systemAdded_ = false;
};

}  // namespace Engine
