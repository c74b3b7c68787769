/*
 * Runs the decode loop on a worker thread and hands its pictures to the owner through a queue. Run
 * opens the stream, publishes info_ or error_, then fills the queue until the stream ends, fails
 * or stop_ is set; TakeDue empties it and tells the worker through due_ which frames are already
 * late. mutex_ guards the queue, the buffer pool and the results, and changed_ wakes whichever
 * side waits on them.
 */
#include "engine/video/VideoDecoder.h"

#include "engine/video/VideoStream.h"

namespace Engine {

// worker_ is declared last, so the members Run uses exist before the thread starts.
VideoDecoder::VideoDecoder(std::string path, std::set<int> mutedAudioTracks, std::shared_ptr<VideoAudioTrack> audio)
    : audio_(std::move(audio)),
      worker_([this, path = std::move(path), muted = std::move(mutedAudioTracks)] { Run(path, muted); }) {}

VideoDecoder::~VideoDecoder() {
  {
    // Set under the lock, so the worker cannot test stop_ and then miss the wake-up before it
    // sleeps.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  cancel_ = true;
  changed_.notify_all();
  worker_.join();
}

// The caller holds mutex_, since TakeDue also fills pool_. A recycled buffer keeps its capacity,
// which saves an allocation per frame.
std::vector<uint8_t> VideoDecoder::Buffer(size_t bytes) {
  std::vector<uint8_t> buffer;
  if (!pool_.empty()) {
    buffer = std::move(pool_.back());
    pool_.pop_back();
  }
  buffer.resize(bytes);
  return buffer;
}

void VideoDecoder::Run(std::string path, std::set<int> mutedAudioTracks) {
  VideoStream stream;
  stream.mutedAudioTracks = std::move(mutedAudioTracks);
  stream.cancel = &cancel_;
  if (audio_) {
    stream.audioSink = [audio = audio_.get()](std::span<const float> samples, int channels, int rate) {
      audio->Push(samples, channels, rate);
    };
  }
  // However the worker ends, no more sound comes.
  struct Finish {
    VideoAudioTrack* audio;
    ~Finish() {
      if (audio) audio->Finish();
    }
  } finish{audio_.get()};
  std::string error;
  if (!stream.OpenFile(path, error)) {
    std::lock_guard lock(mutex_);
    error_ = error;
    ended_ = true;
    changed_.notify_all();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    info_ = Info{stream.width(),      stream.height(),          stream.frameRate(),
                 stream.frameCount(), stream.audioTrackCount(), stream.playedAudioTrack()};
  }
  for (int64_t index = 0;; ++index) {
    std::vector<uint8_t> buffer;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || queue_.size() < kQueueLength; });
      if (stop_) return;
      buffer = Buffer(stream.FrameBytes());
    }
    // A frame older than the one due is decoded (later frames need it) but not converted.
    bool late = index < due_.load();
    // Decoded without the lock, so TakeDue never waits for a decode.
    VideoStream::Result result = stream.Next(late ? nullptr : buffer.data(), error);
    std::lock_guard lock(mutex_);
    if (result != VideoStream::Result::Frame) {
      if (result == VideoStream::Result::Error) error_ = error;
      ended_ = true;
      changed_.notify_all();
      return;
    }
    if (late) {
      ++dropped_;
      pool_.push_back(std::move(buffer));
    } else {
      queue_.push_back({index, std::move(buffer)});
    }
    changed_.notify_all();
  }
}

std::optional<VideoDecoder::Info> VideoDecoder::Opened() const {
  std::lock_guard lock(mutex_);
  return info_;
}

std::optional<std::string> VideoDecoder::TakeError() {
  std::lock_guard lock(mutex_);
  // Moving out of an optional leaves it engaged, hence the reset below.
  std::optional<std::string> error = std::move(error_);
  error_.reset();
  return error;
}

bool VideoDecoder::TakeDue(int64_t due, VideoFrame& out) {
  due_.store(due);
  std::lock_guard lock(mutex_);
  bool took = false;
  // With 4, 5 and 6 queued and due 5, frame 4 is taken, then replaced by 5; dropped_ grows by one
  // and 6 stays.
  while (!queue_.empty() && queue_.front().index <= due) {
    if (took) ++dropped_;
    if (out.rgba.capacity() > 0) pool_.push_back(std::move(out.rgba));
    out = std::move(queue_.front());
    queue_.pop_front();
    took = true;
  }
  if (took) changed_.notify_all();
  return took;
}

bool VideoDecoder::Finished() const {
  std::lock_guard lock(mutex_);
  return ended_ && queue_.empty();
}

bool VideoDecoder::WaitBuffered(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return ended_ || queue_.size() >= kQueueLength; });
}

}  // namespace Engine
