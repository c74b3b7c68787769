#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVIOContext;
struct SwsContext;

namespace Engine {

// One video file opened for decoding, front to back: the first picture track is decoded and
// converted to RGBA rows running bottom-up (as textures hold them); the first audio track not
// muted is decoded into the audio sink, when there is one, and every other track is skipped
// undecoded. Used by one thread at a time. Every failure (a missing file,
// bytes that are no video, a file cut short) is a false or an Error result with a clear
// reason, never a crash.
class VideoStream {
 public:
  // The largest picture side accepted, so a forged header cannot make frames of gigabytes.
  static constexpr int kMaxSize = 4096;

  enum class Result { Frame, End, Error };

  // Interleaved float samples, channels per frame, at a sample rate.
  using AudioSink = std::function<void(std::span<const float> samples, int channels, int sampleRate)>;

  VideoStream();
  ~VideoStream();
  VideoStream(const VideoStream&) = delete;
  VideoStream& operator=(const VideoStream&) = delete;

  // Set before opening: audio tracks (0 is the file's first audio track) left undecoded, and
  // where the sound goes (none: every track is left undecoded).
  std::set<int> mutedAudioTracks;
  AudioSink audioSink;
  // Set from another thread to break off an open or a read at once (they then fail).
  const std::atomic<bool>* cancel = nullptr;

  // A file on disk; only the file protocol is allowed, so no name reaches the network.
  bool OpenFile(const std::string& path, std::string& error);
  // Bytes in memory (kept by the caller while the stream is used).
  bool OpenMemory(std::span<const uint8_t> bytes, std::string& error);

  int width() const { return width_; }
  int height() const { return height_; }
  double frameRate() const { return frameRate_; }
  // As the container counts them, or estimated from the duration when it does not.
  int64_t frameCount() const { return frameCount_; }
  int audioTrackCount() const { return audioTrackCount_; }
  // The audio track decoded into the sink; -1 for none.
  int playedAudioTrack() const { return playedAudioTrack_; }
  // Pictures decoded so far (converted or not).
  int64_t decodedFrames() const { return decoded_; }
  size_t FrameBytes() const { return static_cast<size_t>(width_) * height_ * 4; }

  // Decodes the next picture into rgba (FrameBytes() bytes); with rgba null the picture is
  // decoded but not converted, for a frame that is dropped. End after the last picture; Error
  // with the reason when the file is damaged or ends before the frames it announced.
  Result Next(uint8_t* rgba, std::string& error);

  // Opens the bytes and decodes up to maxFrames pictures; the pictures decoded, or -1 with the
  // reason in error. The entry point for fuzzing the demuxer and decoder.
  static int64_t DecodeBytes(std::span<const uint8_t> bytes, int64_t maxFrames, std::string& error);

 private:
  struct Memory {
    std::span<const uint8_t> bytes;
    int64_t position = 0;
  };
  static int ReadMemory(void* opaque, uint8_t* buffer, int size);
  static int64_t SeekMemory(void* opaque, int64_t offset, int whence);
  static int Interrupted(void* opaque);
  bool Allocate(std::string& error);

  bool Setup(std::string& error);
  bool Convert(uint8_t* rgba, std::string& error);
  void OpenAudio();
  // Sends a packet (none: the end) to the audio decoder and passes on what comes out; a
  // failing sound track is closed, the pictures go on.
  void DecodeAudio(const AVPacket* packet);
  void CloseAudio();
  void Close();

  AVFormatContext* format_ = nullptr;
  AVIOContext* io_ = nullptr;
  std::unique_ptr<Memory> memory_;
  AVCodecContext* codec_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* sws_ = nullptr;
  int videoIndex_ = -1;
  int width_ = 0, height_ = 0;
  double frameRate_ = 0;
  int64_t frameCount_ = 0;
  bool countFromContainer_ = false;
  int audioTrackCount_ = 0;
  int audioIndex_ = -1;
  int playedAudioTrack_ = -1;
  AVCodecContext* audio_ = nullptr;
  AVFrame* audioFrame_ = nullptr;
  std::vector<float> pcm_;
  int64_t decoded_ = 0;
  bool draining_ = false;
  std::string name_;
};

}  // namespace Engine
