#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/video/VideoAudioTrack.h"
#include "engine/video/VideoFrame.h"

namespace Engine {

// Decodes one video file on a worker thread into a small bounded queue of frames. The main
// thread never waits on it: it polls what is there, takes the frame that is due and hands the
// buffer back. A decoder behind the due frame skips converting the frames already late.
class VideoDecoder {
 public:
  // Frames decoded ahead of the one shown.
  static constexpr size_t kQueueLength = 3;

  struct Info {
    int width = 0, height = 0;
    double frameRate = 0;
    int64_t frameCount = 0;
    int audioTrackCount = 0;
    int playedAudioTrack = -1;
  };

  // Starts the worker on the file at once. The first audio track not muted is decoded into
  // audio, when given.
  VideoDecoder(std::string path, std::set<int> mutedAudioTracks, std::shared_ptr<VideoAudioTrack> audio);
  // Stops the worker and waits for it (it ends within one frame's decode).
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // The video's facts once the worker has opened it.
  std::optional<Info> Opened() const;
  // The reason the video cannot be played on, once; none while all is well.
  std::optional<std::string> TakeError();
  // The newest queued frame whose index is at most due, swapped into out (whose old buffer
  // goes back to the pool); older frames are dropped. False when none is due yet.
  bool TakeDue(int64_t due, VideoFrame& out);
  // The decoder has passed the last frame and every frame was taken or dropped.
  bool Finished() const;
  // Frames never shown because a later one was due first.
  int64_t droppedFrames() const { return dropped_.load(); }
  // Blocks until the queue is full, the decoder finished or failed, or the time is up (false).
  // Only for tests and measurements: the frame loop never calls it.
  bool WaitBuffered(std::chrono::milliseconds timeout);

 private:
  void Run(std::string path, std::set<int> mutedAudioTracks);
  std::vector<uint8_t> Buffer(size_t bytes);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<VideoFrame> queue_;
  std::vector<std::vector<uint8_t>> pool_;
  std::optional<Info> info_;
  std::optional<std::string> error_;
  bool ended_ = false;
  bool stop_ = false;
  std::atomic<bool> cancel_{false};  // breaks off the worker's open or read
  std::atomic<int64_t> due_{0};
  std::atomic<int64_t> dropped_{0};
  std::shared_ptr<VideoAudioTrack> audio_;
  std::thread worker_;
};

}  // namespace Engine
