#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Small asset files made at test time.
namespace AssetFixtures {

// A width x height RGBA picture with distinct corners, as PNG; pixel rows top-down as in files.
std::string Png(int width, int height, int channels = 4);
std::string Jpeg(int width, int height);
// A mono or stereo tone: pcm 8 or 16 bits, or float 32.
std::string Wav(int channels, int frequency, int frames, int bits, bool floats = false);
// An Ogg Vorbis file of a tone; empty when the build has no Vorbis encoder.
std::string Ogg(int channels, int frequency, int frames, float amplitude = 0.5f);
// A TrueType font from the system (fonts-dejavu-core).
std::string Ttf();
std::string ReadFile(const std::string& path);

}  // namespace AssetFixtures
