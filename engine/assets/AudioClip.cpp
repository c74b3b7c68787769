#include "engine/assets/AudioClip.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"

namespace Engine {

namespace {
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr int kMaxChannels = 16;

std::shared_ptr<AudioClip> DecodeWav(std::string name, std::span<const uint8_t> b, std::string& error) {
  if (b.size() < 12 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    error = "not a WAV file";
    return nullptr;
  }
  int format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  bool haveFormat = false;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  size_t pos = 12;
  while (pos + 8 <= b.size()) {
    const uint8_t* chunk = b.data() + pos;
    uint64_t size = U32(chunk + 4);
    uint64_t available = b.size() - pos - 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || size > available) {
        error = "the WAV format chunk is cut off";
        return nullptr;
      }
      format = U16(chunk + 8);
      channels = U16(chunk + 10);
      rate = U32(chunk + 12);
      bits = U16(chunk + 22);
      if (format == 0xFFFE && size >= 40) format = U16(chunk + 8 + 24);  // extensible: the sub-format
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      dataSize = static_cast<size_t>(size <= available ? size : available);  // tolerate a short last chunk
      break;
    }
    pos += 8 + size + (size & 1);
  }
  if (!haveFormat) {
    error = "the WAV file has no format chunk";
    return nullptr;
  }
  if (!data) {
    error = "the WAV file has no data chunk";
    return nullptr;
  }
  if (channels < 1 || channels > kMaxChannels || rate == 0 || rate > 1000000) {
    error = Log::Format("unsupported WAV layout ({0} channels at {1} Hz)", channels, rate);
    return nullptr;
  }
  bool pcm8 = format == 1 && bits == 8, pcm16 = format == 1 && bits == 16, float32 = format == 3 && bits == 32;
  if (!pcm8 && !pcm16 && !float32) {
    error = Log::Format("unsupported WAV sample format {0} with {1} bits", format, bits);
    return nullptr;
  }
  size_t frameBytes = static_cast<size_t>(channels) * (bits / 8);
  size_t count = dataSize / frameBytes * channels;
  std::vector<float> samples(count);
  for (size_t i = 0; i < count; ++i) {
    if (pcm8) {
      samples[i] = (static_cast<int>(data[i]) - 128) / 128.0f;
    } else if (pcm16) {
      samples[i] = static_cast<int16_t>(U16(data + 2 * i)) / 32768.0f;
    } else {
      uint32_t raw = U32(data + 4 * i);
      std::memcpy(&samples[i], &raw, 4);
    }
  }
  return std::make_shared<AudioClip>(std::move(name), channels, static_cast<int>(rate), std::move(samples));
}

std::shared_ptr<AudioClip> DecodeOgg(std::string name, std::span<const uint8_t> b, std::string& error) {
  if (b.size() > static_cast<size_t>(INT32_MAX)) {
    error = "Ogg file larger than 2 GiB";
    return nullptr;
  }
  int channels = 0, rate = 0;
  short* pcm = nullptr;
  int frames = stb_vorbis_decode_memory(b.data(), static_cast<int>(b.size()), &channels, &rate, &pcm);
  if (frames < 0 || !pcm) {
    std::free(pcm);
    error = "the Ogg Vorbis stream does not decode";
    return nullptr;
  }
  if (channels < 1 || channels > kMaxChannels || rate <= 0) {
    std::free(pcm);
    error = Log::Format("unsupported Ogg layout ({0} channels at {1} Hz)", channels, rate);
    return nullptr;
  }
  std::vector<float> samples(static_cast<size_t>(frames) * channels);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = pcm[i] / 32768.0f;
  std::free(pcm);
  return std::make_shared<AudioClip>(std::move(name), channels, rate, std::move(samples));
}
}  // namespace

AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> data)
    : Asset(std::move(name)), channels_(channels), frequency_(frequency), data_(std::move(data)) {}

std::shared_ptr<AudioClip> AudioClip::Decode(std::string name, std::span<const uint8_t> bytes, std::string& error) {
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) return DecodeWav(std::move(name), bytes, error);
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) return DecodeOgg(std::move(name), bytes, error);
  error = "neither a WAV nor an Ogg Vorbis file";
  return nullptr;
}

}  // namespace Engine
