#pragma once

#include <string>
#include <vector>

namespace Tools {

// Encodes sounds as Ogg Vorbis for the project's own fixtures, seeds and demo content (the
// engine only ever reads Ogg Vorbis).
class OggVorbisWriter {
 public:
  // One sample list per channel, all of one length, in -1 to 1; quality from -0.1 to 1 as
  // libvorbisenc takes it. The whole file's bytes; empty when the encoder refuses the settings.
  static std::string Encode(const std::vector<std::vector<float>>& channels, int rate, float quality);
};

}  // namespace Tools
