#pragma once

#include <span>

namespace Engine {

// Sound that arrives while it plays (a video's sound track): the mixer pulls from it as from
// a playing source. Whoever makes it keeps it; the mixer holds it weakly.
class AudioStream {
 public:
  virtual ~AudioStream() = default;
  // Adds the next out.size() / channels frames into out (interleaved) at sampleRate; false
  // once the stream is over.
  virtual bool MixInto(std::span<float> out, int channels, int sampleRate) = 0;
};

}  // namespace Engine
