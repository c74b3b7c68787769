#pragma once

namespace Engine {

class AudioMixer;

// Where mixed sound goes. The mixer calls Update once a frame; the output asks the mixer for
// as many frames as it needs by then.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  virtual int sampleRate() const = 0;
  virtual int channels() const = 0;
  virtual void Update(AudioMixer& mixer, double unscaledDeltaTime) = 0;
};

}  // namespace Engine
