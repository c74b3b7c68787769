/*
 * Reads a video container with FFmpeg and turns it into RGBA pictures, one per call of Next, with
 * the sound of one audio track going to audioSink on the way. OpenFile and OpenMemory differ only
 * in where the bytes come from; both end in Setup, which picks the streams and starts their
 * decoders. audioSink, mutedAudioTracks and cancel are read while opening, so they have to be set
 * before. A picture failure ends the decoding with an error, while an audio failure only silences
 * the video.
 */
#include "engine/video/VideoStream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>
#include <filesystem>

#include "engine/core/Log.h"

namespace Engine {

namespace {
std::string Reason(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof(text));
  return text;
}

constexpr int kIoBufferSize = 32 * 1024;
// Video containers only: a playlist or concat file would make the demuxer open other files.
constexpr const char* kContainers = "mov,matroska,avi,mpegts";
}  // namespace

VideoStream::VideoStream() = default;

VideoStream::~VideoStream() { Close(); }

// The order matters: CloseAudio still reaches into format_, format_ reads through io_, and io_
// holds a pointer to memory_, so each goes before what it uses. The buffer is freed through io_
// because FFmpeg may have replaced the one it was given. The calls accept null, so a half-finished
// open can be closed too.
void VideoStream::Close() {
  CloseAudio();
  sws_freeContext(sws_);
  sws_ = nullptr;
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&codec_);
  avformat_close_input(&format_);
  if (io_) {
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  memory_.reset();
}

// FFmpeg polls this during blocking work and breaks off when it returns nonzero. Without a cancel
// flag it never does.
int VideoStream::Interrupted(void* opaque) {
  auto* cancel = static_cast<const std::atomic<bool>*>(opaque);
  return cancel && cancel->load() ? 1 : 0;
}

bool VideoStream::Allocate(std::string& error) {
  format_ = avformat_alloc_context();
  if (!format_) {
    error = "out of memory opening a video";
    return false;
  }
  // Installed before the input is opened, so that the open itself can be cancelled.
  format_->interrupt_callback.callback = &Interrupted;
  format_->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(cancel);
  return true;
}

bool VideoStream::OpenFile(const std::string& path, std::string& error) {
  Close();
  name_ = path;
  // Only plain files: a pipe or a device could block the open for good.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = Log::Format("cannot open the video '{0}': {1}", path,
                        std::filesystem::exists(path, ec) ? "it is not a file" : "no such file");
    return false;
  }
  if (!Allocate(error)) return false;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "format_whitelist", kContainers, 0);
  // Named through the file protocol, so no part of the name is read as another protocol.
  std::string name = "file:" + path;
  // On failure FFmpeg frees the context and sets format_ to null, so a later Close does not free
  // it twice.
  int r = avformat_open_input(&format_, name.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (r < 0) {
    error = Log::Format("cannot open the video '{0}': {1}", path, Reason(r));
    return false;
  }
  return Setup(error);
}

// Copies as much as is left, up to size: with 100 bytes left and 32768 asked for, it returns 100,
// and the next call returns AVERROR_EOF. FFmpeg expects that code at the end, not 0.
int VideoStream::ReadMemory(void* opaque, uint8_t* buffer, int size) {
  auto* m = static_cast<Memory*>(opaque);
  int64_t left = static_cast<int64_t>(m->bytes.size()) - m->position;
  if (left <= 0) return AVERROR_EOF;
  int n = static_cast<int>(std::min<int64_t>(left, size));
  std::memcpy(buffer, m->bytes.data() + m->position, n);
  m->position += n;
  return n;
}

int64_t VideoStream::SeekMemory(void* opaque, int64_t offset, int whence) {
  auto* m = static_cast<Memory*>(opaque);
  int64_t size = static_cast<int64_t>(m->bytes.size());
  // A query for the total size, which must not move the position.
  if (whence & AVSEEK_SIZE) return size;
  int64_t base = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = m->position;
      break;
    case SEEK_END:
      base = size;
      break;
    default:
      return AVERROR(EINVAL);
  }
  // Bounding offset by the size first keeps base + offset from overflowing. In 1000 bytes,
  // SEEK_END with -100 gives 900, while SEEK_CUR from 950 with 100 gives 1050 and is refused with
  // the position unchanged. Seeking to exactly 1000 is allowed; the next read then reports the
  // end.
  if (offset > size || offset < -size) return AVERROR(EINVAL);
  int64_t to = base + offset;
  if (to < 0 || to > size) return AVERROR(EINVAL);
  m->position = to;
  return to;
}

bool VideoStream::OpenMemory(std::span<const uint8_t> bytes, std::string& error) {
  Close();
  name_ = "memory";
  memory_ = std::make_unique<Memory>(Memory{bytes, 0});
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
  io_ =
      buffer ? avio_alloc_context(buffer, kIoBufferSize, 0, memory_.get(), &ReadMemory, nullptr, &SeekMemory) : nullptr;
  if (!io_) {
    // Without a context nothing else owns the buffer, so it is freed here; av_free takes null as
    // well.
    av_free(buffer);
    error = "out of memory opening a video";
    return false;
  }
  if (!Allocate(error)) return false;
  format_->pb = io_;
  // Marks pb as the caller's own, so avformat_close_input leaves it alone and Close frees it.
  format_->flags |= AVFMT_FLAG_CUSTOM_IO;
  AVDictionary* options = nullptr;
  // In-memory bytes must not name other files or addresses to open.
  av_dict_set(&options, "protocol_whitelist", "none", 0);
  av_dict_set(&options, "format_whitelist", kContainers, 0);
  int r = avformat_open_input(&format_, nullptr, nullptr, &options);
  av_dict_free(&options);
  if (r < 0) {
    error = Log::Format("the bytes are not a video: {0}", Reason(r));
    return false;
  }
  return Setup(error);
}

bool VideoStream::Setup(std::string& error) {
  int r = avformat_find_stream_info(format_, nullptr);
  if (r < 0) {
    error = Log::Format("'{0}' is not a readable video: {1}", name_, Reason(r));
    return false;
  }
  audioTrackCount_ = 0;
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    AVStream* s = format_->streams[i];
    // Every stream starts out discarded and only the chosen ones are turned back on, which spares
    // the demuxer the packets nobody decodes.
    s->discard = AVDISCARD_ALL;
    if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      // Track numbers count the audio streams only, not all streams. With a picture stream
      // followed by two audio streams and track 0 muted, audioIndex_ becomes 2 and
      // playedAudioTrack_ 1. Without an audioSink the tracks are counted but none is picked.
      int track = audioTrackCount_++;
      if (audioSink && audioIndex_ < 0 && !mutedAudioTracks.contains(track)) {
        audioIndex_ = static_cast<int>(i);
        playedAudioTrack_ = track;
        s->discard = AVDISCARD_DEFAULT;
      }
    }
    // Cover art is stored as a video stream as well, so attached pictures are passed over.
    if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && videoIndex_ < 0 &&
        !(s->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      videoIndex_ = static_cast<int>(i);
      s->discard = AVDISCARD_DEFAULT;
    }
  }
  if (videoIndex_ < 0) {
    error = Log::Format("'{0}' is not a video: it has no picture track", name_);
    return false;
  }
  AVStream* stream = format_->streams[videoIndex_];
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!decoder) {
    error = Log::Format("'{0}': no decoder for its picture format ({1})", name_,
                        avcodec_get_name(stream->codecpar->codec_id));
    return false;
  }
  // This size stays the output size for the whole video; Convert scales every picture to it, so
  // the caller's buffer size does not change.
  width_ = stream->codecpar->width;
  height_ = stream->codecpar->height;
  if (width_ <= 0 || height_ <= 0 || width_ > kMaxSize || height_ > kMaxSize) {
    error = Log::Format("'{0}': picture size {1}x{2} is outside 1-{3}", name_, width_, height_, kMaxSize);
    return false;
  }
  codec_ = avcodec_alloc_context3(decoder);
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!codec_ || !frame_ || !packet_) {
    error = "out of memory opening a video";
    return false;
  }
  r = avcodec_parameters_to_context(codec_, stream->codecpar);
  // Two threads keep one clip from taking a shared machine's cores.
  codec_->thread_count = 2;
  // The thread count has to be set before this call to take effect.
  if (r >= 0) r = avcodec_open2(codec_, decoder, nullptr);
  if (r < 0) {
    error = Log::Format("'{0}': the picture decoder does not start: {1}", name_, Reason(r));
    return false;
  }
  // The average rate comes first, then FFmpeg's guess from the timestamps. A rate that is missing,
  // not positive or above 1000 becomes 30, so frameRate_ can always be used to turn time into a
  // frame number.
  AVRational rate =
      stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  frameRate_ = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30.0;
  if (!std::isfinite(frameRate_) || frameRate_ <= 0 || frameRate_ > 1000) frameRate_ = 30.0;
  // Next reports a video as cut short only against a count stored in the container. The estimate
  // below is too rough for that: 10.01 seconds at 29.97 frames per second round to 300.
  countFromContainer_ = stream->nb_frames > 0;
  if (countFromContainer_) {
    frameCount_ = stream->nb_frames;
  } else {
    // The stream's duration is in its own time base, the container's in AV_TIME_BASE units. With
    // neither, the count is 0, meaning unknown.
    double seconds = stream->duration != AV_NOPTS_VALUE    ? stream->duration * av_q2d(stream->time_base)
                     : format_->duration != AV_NOPTS_VALUE ? format_->duration / static_cast<double>(AV_TIME_BASE)
                                                           : 0.0;
    frameCount_ = std::isfinite(seconds) && seconds > 0 ? static_cast<int64_t>(std::llround(seconds * frameRate_)) : 0;
  }
  OpenAudio();
  return true;
}

// Returns nothing on purpose of the open: if the audio decoder is missing or does not start,
// CloseAudio puts playedAudioTrack_ back to -1 and the video goes on without sound.
void VideoStream::OpenAudio() {
  if (audioIndex_ < 0) return;
  AVStream* stream = format_->streams[audioIndex_];
  const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
  audio_ = decoder ? avcodec_alloc_context3(decoder) : nullptr;
  audioFrame_ = av_frame_alloc();
  if (!audio_ || !audioFrame_ || avcodec_parameters_to_context(audio_, stream->codecpar) < 0 ||
      avcodec_open2(audio_, decoder, nullptr) < 0)
    CloseAudio();
}

// Also called in the middle of decoding. Discarding the stream stops its packets, and the index of
// -1 keeps Next from passing any on.
void VideoStream::CloseAudio() {
  if (audioIndex_ >= 0 && format_) format_->streams[audioIndex_]->discard = AVDISCARD_ALL;
  audioIndex_ = -1;
  playedAudioTrack_ = -1;
  av_frame_free(&audioFrame_);
  avcodec_free_context(&audio_);
}

namespace {
// One sample of a decoded audio frame as a float in [-1, 1].
float Sample(const AVFrame& frame, AVSampleFormat format, int channel, int index, int channels) {
  // Planar formats keep one plane per channel, packed ones interleave all channels in the first
  // plane. In packed stereo, sample 3 of channel 1 is at 3 * 2 + 1 = 7.
  bool planar = av_sample_fmt_is_planar(format);
  const uint8_t* plane = frame.extended_data[planar ? channel : 0];
  size_t at = planar ? static_cast<size_t>(index) : static_cast<size_t>(index) * channels + channel;
  switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
      // Unsigned bytes have silence at 128, so 0 becomes -1 and 255 about 0.99.
      return (plane[at] - 128) / 128.0f;
    case AV_SAMPLE_FMT_S16:
      return reinterpret_cast<const int16_t*>(plane)[at] / 32768.0f;
    case AV_SAMPLE_FMT_S32:
      return static_cast<float>(reinterpret_cast<const int32_t*>(plane)[at] / 2147483648.0);
    case AV_SAMPLE_FMT_FLT:
      return reinterpret_cast<const float*>(plane)[at];
    case AV_SAMPLE_FMT_DBL:
      return static_cast<float>(reinterpret_cast<const double*>(plane)[at]);
    default:
      return 0;
  }
}
}  // namespace

// Sends one packet and takes out all the frames it yields. A null packet drains the decoder at the
// end of the file, giving out the samples it still holds.
void VideoStream::DecodeAudio(const AVPacket* packet) {
  if (!audio_) return;
  if (avcodec_send_packet(audio_, packet) < 0 && packet) return;  // a damaged packet is skipped
  for (;;) {
    int r = avcodec_receive_frame(audio_, audioFrame_);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return;
    // A decoder that fails here is closed for good; audio_ is then null and later calls return at
    // once.
    if (r < 0) {
      CloseAudio();
      return;
    }
    auto format = static_cast<AVSampleFormat>(audioFrame_->format);
    int channels = audioFrame_->ch_layout.nb_channels;
    int frames = audioFrame_->nb_samples;
    int rate = audioFrame_->sample_rate;
    if (channels > 0 && channels <= AV_NUM_DATA_POINTERS && frames > 0 && rate > 0 &&
        av_get_packed_sample_fmt(format) != AV_SAMPLE_FMT_S64) {
      pcm_.resize(static_cast<size_t>(frames) * channels);
      for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
          pcm_[static_cast<size_t>(i) * channels + c] = Sample(*audioFrame_, format, c, i, channels);
      // The sink gets a view of pcm_, which the next frame overwrites, so it has to use or copy
      // the samples before it returns.
      audioSink(pcm_, channels, rate);
    }
    av_frame_unref(audioFrame_);
  }
}

// Asks the decoder for a picture first and reads another packet only when it wants input, since
// one packet may yield no picture or several. Audio packets met on the way are decoded in the same
// call. A null rgba decodes the picture without converting it.
VideoStream::Result VideoStream::Next(uint8_t* rgba, std::string& error) {
  if (!codec_) {
    error = "no video is open";
    return Result::Error;
  }
  for (;;) {
    int r = avcodec_receive_frame(codec_, frame_);
    if (r == 0) {
      // Unconverted pictures count too, or skipping late ones would make the video look cut short.
      ++decoded_;
      bool ok = !rgba || Convert(rgba, error);
      av_frame_unref(frame_);
      return ok ? Result::Frame : Result::Error;
    }
    if (r == AVERROR_EOF) {
      // With 300 frames promised by the container and 250 decoded, this is an error rather than a
      // normal end.
      if (countFromContainer_ && decoded_ < frameCount_) {
        error = Log::Format("'{0}' is cut short: it ends after {1} of its {2} frames", name_, decoded_, frameCount_);
        return Result::Error;
      }
      return Result::End;
    }
    if (r != AVERROR(EAGAIN)) {
      error = Log::Format("'{0}': a picture does not decode: {1}", name_, Reason(r));
      return Result::Error;
    }
    if (draining_) return Result::End;  // the decoder wants input it will not get
    r = av_read_frame(format_, packet_);
    if (r == AVERROR_EOF) {
      // The decoder may hold back pictures to put them in display order. The null packet makes it
      // give them out over the next rounds, then report the end.
      draining_ = true;
      avcodec_send_packet(codec_, nullptr);
      DecodeAudio(nullptr);
      continue;
    }
    if (r < 0) {
      error = Log::Format("'{0}' cannot be read on: {1}", name_, Reason(r));
      return Result::Error;
    }
    if (packet_->stream_index == videoIndex_)
      r = avcodec_send_packet(codec_, packet_);
    else if (packet_->stream_index == audioIndex_)
      DecodeAudio(packet_);
    av_packet_unref(packet_);
    // A packet with invalid data is passed over and reading goes on; other decoder errors end the
    // video.
    if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_INVALIDDATA) {
      error = Log::Format("'{0}': a picture does not decode: {1}", name_, Reason(r));
      return Result::Error;
    }
  }
}

bool VideoStream::Convert(uint8_t* rgba, std::string& error) {
  // Checked again for each picture, because its size can differ from the one the container stated.
  if (frame_->width <= 0 || frame_->height <= 0 || frame_->width > kMaxSize || frame_->height > kMaxSize) {
    error = Log::Format("'{0}': a picture of size {1}x{2} is outside 1-{3}", name_, frame_->width, frame_->height,
                        kMaxSize);
    return false;
  }
  // The scaler is kept while size and format stay the same and rebuilt when they change.
  sws_ = sws_getCachedContext(sws_, frame_->width, frame_->height, static_cast<AVPixelFormat>(frame_->format), width_,
                              height_, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!sws_) {
    error = Log::Format("'{0}': its pixel format cannot be converted", name_);
    return false;
  }
  // Written from the last row up, so the rows land bottom-up as textures hold them.
  int stride = width_ * 4;
  // For a 4x3 picture the stride is 16: the top row is written at byte 32, the next at 16 and the
  // last at 0. rgba must hold width_ * height_ * 4 bytes.
  uint8_t* planes[4] = {rgba + static_cast<size_t>(stride) * (height_ - 1), nullptr, nullptr, nullptr};
  int strides[4] = {-stride, 0, 0, 0};
  sws_scale(sws_, frame_->data, frame_->linesize, 0, frame_->height, planes, strides);
  return true;
}

// Decodes up to maxFrames pictures, each over the one before, and returns how many there were, or
// -1 with the reason in error.
int64_t VideoStream::DecodeBytes(std::span<const uint8_t> bytes, int64_t maxFrames, std::string& error) {
  VideoStream stream;
  // The sink drops the samples, but it has to be set for Setup to pick an audio track, so the
  // sound is decoded as well.
  stream.audioSink = [](std::span<const float>, int, int) {};
  if (!stream.OpenMemory(bytes, error)) return -1;
  std::vector<uint8_t> rgba(stream.FrameBytes());
  while (stream.decodedFrames() < maxFrames) {
    Result r = stream.Next(rgba.data(), error);
    if (r == Result::Error) return -1;
    if (r == Result::End) break;
  }
  return stream.decodedFrames();
}

}  // namespace Engine
