/*
 * Turns WAV or Ogg Vorbis bytes held in memory into a clip of interleaved float samples. Decode
 * picks the decoder by the first four bytes; DecodeWav walks the file's chunks and converts the
 * samples itself, while DecodeOgg lets libvorbisfile pull bytes through the OggSource callbacks.
 * Both refuse odd layouts and more than kMaxSamples samples, and both end in the constructor,
 * which brings the samples into range. A failure returns null with the reason in error.
 */
#include "engine/assets/AudioClip.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/Log.h"

namespace Engine {

namespace {
// Builds the number byte by byte, lowest first, so neither the machine's byte order nor alignment
// matters: 44 AC 00 00 gives 44100. The top byte is widened to unsigned first, since shifting it
// as an int could reach the sign bit. The caller makes sure four bytes are there.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr int kMaxChannels = 16;

std::shared_ptr<AudioClip> DecodeWav(std::string name, std::span<const uint8_t> b, std::string& error) {
  // "RIFF" was already matched by Decode. The size stored after it is not used; the span's own
  // size sets the limits.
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
    // Cannot wrap below zero, because the loop condition guarantees the 8 header bytes.
    uint64_t available = b.size() - pos - 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // The fields read below end at chunk + 24, which is the 8-byte header plus these 16 bytes.
      if (size < 16 || size > available) {
        error = "the WAV format chunk is cut off";
        return nullptr;
      }
      format = U16(chunk + 8);
      channels = U16(chunk + 10);
      rate = U32(chunk + 12);
      bits = U16(chunk + 22);
      // With a shorter chunk the format stays 0xFFFE and is refused below as unsupported.
      if (format == 0xFFFE && size >= 40) format = U16(chunk + 8 + 24);  // extensible: the sub-format
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      dataSize = static_cast<size_t>(size <= available ? size : available);  // tolerate a short last chunk
      // Nothing after the samples is read, so a format chunk must come before them.
      break;
    }
    // Chunks are padded to an even length: one of 5 bytes moves pos on by 14.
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
  // Counts whole frames only. 10 bytes of 16-bit stereo, at 4 bytes a frame, give 2 frames and so
  // 4 samples; the last 2 bytes are dropped. The divisor is above 0 because channels and bits were
  // checked before.
  size_t count = dataSize / frameBytes * channels;
  if (count > AudioClip::kMaxSamples) {
    error = Log::Format("the WAV file holds more than {0} samples", AudioClip::kMaxSamples);
    return nullptr;
  }
  std::vector<float> samples(count);
  for (size_t i = 0; i < count; ++i) {
    if (pcm8) {
      // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -1 and 255 becomes about
      // 0.992.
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

// libvorbisfile reads from memory through these.
struct OggSource {
  std::span<const uint8_t> bytes;
  // Stays between 0 and bytes.size(); OggRead's subtraction relies on it.
  size_t at = 0;
};

// Works like fread: it returns whole items, and 0 at the end of the bytes, which the library takes
// as the end of the stream.
size_t OggRead(void* out, size_t size, size_t count, void* source) {
  auto* s = static_cast<OggSource*>(source);
  size_t want = size * count;
  size_t left = s->bytes.size() - s->at;
  size_t got = want < left ? want : left;
  std::memcpy(out, s->bytes.data() + s->at, got);
  s->at += got;
  return size ? got / size : 0;
}

int OggSeek(void* source, ogg_int64_t offset, int whence) {
  auto* s = static_cast<OggSource*>(source);
  auto size = static_cast<ogg_int64_t>(s->bytes.size());
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(s->at) : size;
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  // Compares without adding first, so a huge offset cannot overflow. From position 10 of 100
  // bytes, offsets -10 to 90 pass; a refused seek leaves the position alone.
  if (offset < -base || offset > size - base) return -1;
  s->at = static_cast<size_t>(base + offset);
  return 0;
}

long OggTell(void* source) { return static_cast<long>(static_cast<OggSource*>(source)->at); }

std::shared_ptr<AudioClip> DecodeOgg(std::string name, std::span<const uint8_t> b, std::string& error) {
  OggSource source{b};
  OggVorbis_File file;
  // No close callback, since the bytes belong to the caller.
  ov_callbacks callbacks{OggRead, OggSeek, nullptr, OggTell};
  if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0) {
    error = "the Ogg Vorbis stream does not decode";
    return nullptr;
  }
  // Made only after a successful open, so each later return frees the decoder. It is destroyed
  // before source and file, which ov_clear still needs.
  std::unique_ptr<OggVorbis_File, int (*)(OggVorbis_File*)> open(&file, ov_clear);
  const vorbis_info* info = ov_info(&file, -1);
  if (!info || info->channels < 1 || info->channels > kMaxChannels || info->rate <= 0 || info->rate > 1000000) {
    error = Log::Format("unsupported Ogg layout ({0} channels at {1} Hz)", info ? info->channels : 0,
                        info ? info->rate : 0);
    return nullptr;
  }
  // Copied, because info belongs to the library and a chained stream may bring another layout.
  int channels = info->channels;
  long rate = info->rate;
  // Samples grow only as they decode, so a lying length claims nothing; the cap bounds silence,
  // which costs a stream almost no bytes.
  std::vector<float> samples;
  while (true) {
    float** pcm = nullptr;
    int section = 0;
    long frames = ov_read_float(&file, &pcm, 4096, &section);
    if (frames == 0) break;
    // OV_HOLE is negative too, so it must be tested before the general error check.
    if (frames == OV_HOLE) continue;  // a gap in the pages: the stream goes on after it
    if (frames < 0) {
      error = "the Ogg Vorbis stream does not decode";
      return nullptr;
    }
    // Chained streams may change layout; one clip has one.
    const vorbis_info* now = ov_info(&file, section);
    if (!now || now->channels != channels || now->rate != rate) {
      error = "the Ogg Vorbis stream changes its layout";
      return nullptr;
    }
    // Checked before appending, so the vector never passes the cap; exactly kMaxSamples is still
    // accepted.
    if (samples.size() + static_cast<size_t>(frames) * channels > AudioClip::kMaxSamples) {
      error = Log::Format("the Ogg Vorbis stream is longer than {0} samples", AudioClip::kMaxSamples);
      return nullptr;
    }
    // The library gives one array per channel; this weaves them into frames, for stereo pcm[0][0],
    // pcm[1][0], pcm[0][1], pcm[1][1].
    for (long f = 0; f < frames; ++f)
      for (int c = 0; c < channels; ++c) samples.push_back(pcm[c][f]);
  }
  return std::make_shared<AudioClip>(std::move(name), channels, static_cast<int>(rate), std::move(samples));
}
}  // namespace

// NaN is tested apart because std::clamp would hand it back unchanged.
AudioClip::AudioClip(std::string name, int channels, int frequency, std::vector<float> data)
    : Asset(std::move(name)), channels_(channels), frequency_(frequency), data_(std::move(data)) {
  // Float WAV data and a damaged Vorbis stream can hold anything: NaN, infinities, 1e30.
  for (float& sample : data_) sample = std::isnan(sample) ? 0.0f : std::clamp(sample, -1.0f, 1.0f);
}

// The size test comes first so that shorter input is never compared, and ends in the error below.
std::shared_ptr<AudioClip> AudioClip::Decode(std::string name, std::span<const uint8_t> bytes, std::string& error) {
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) return DecodeWav(std::move(name), bytes, error);
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) return DecodeOgg(std::move(name), bytes, error);
  error = "neither a WAV nor an Ogg Vorbis file";
  return nullptr;
}

}  // namespace Engine
