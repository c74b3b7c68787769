#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/assets/Material.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Event.h"
#include "engine/scene/Behaviour.h"
#include "engine/video/VideoAudioTrack.h"
#include "engine/video/VideoDecoder.h"
#include "engine/video/VideoFrame.h"

namespace Engine {

// Plays a video file into a texture. Play starts a decoder on a worker thread; each frame,
// in the input phase (so every frame update sees this frame's picture and state), the player
// copies the frame that is due (by playback time times speed) into `texture` and applies it,
// dropping frames the decoder delivered too late; the frame loop never waits for the decoder.
// Started and error notifications are raised there, on the main thread. Disabling the player
// stops it.
//
// The first enabled audio track sounds through the mixer, at the playback speed; muted
// tracks are never decoded. Tracks are enabled or muted before Play.
class VideoPlayer : public Behaviour {
 public:
  static constexpr std::string_view TypeName = "VideoPlayer";
  template <class V>
  static void Fields(V& v) {
    v("url", &VideoPlayer::url);
    v("playbackSpeed", &VideoPlayer::playbackSpeed);
    v("targetMaterial", &VideoPlayer::targetMaterial);
    v("targetMaterialProperty", &VideoPlayer::targetMaterialProperty);
  }

  // A video file of the data folder or the shipped folder: a path (a relative one is looked for
  // in them) or a "file://" address. Anything else (other folders, "..", streams, protocol
  // prefixes such as "concat:") is refused at Play and reported as an error.
  std::string url;
  // Frames of video per frame of time; 0 (or less, or not a number) holds the picture.
  float playbackSpeed = 1;
  // Shows the video too, through this texture parameter, when set.
  std::shared_ptr<Material> targetMaterial;
  std::string targetMaterialProperty = "_MainTex";

  // Raised on the frame the video is open and its first frame is due.
  Event<VideoPlayer*> started;
  // Raised once when the video cannot be played (on): the player has stopped then.
  Event<VideoPlayer*, const std::string&> errorReceived;

  // Starts `url` from its first frame (restarting a video that plays).
  void Play();
  // Stops decoding; the texture keeps the last picture shown.
  void Stop();

  // From Play until the last frame has had its time, an error or Stop.
  bool isPlaying() const { return decoder_ != nullptr || pendingError_.has_value(); }
  // The frame on show; -1 before the first.
  int64_t frame() const { return frame_; }
  // Of the video played (0 before it is open).
  int64_t frameCount() const { return info_.frameCount; }
  double frameRate() const { return info_.frameRate; }
  int width() const { return info_.width; }
  int height() const { return info_.height; }
  uint16_t audioTrackCount() const { return static_cast<uint16_t>(info_.audioTrackCount); }
  // Takes effect at the next Play.
  void EnableAudioTrack(uint16_t track, bool enabled);
  bool IsAudioTrackEnabled(uint16_t track) const { return !mutedTracks_.contains(track); }
  // Frames of the current video that were never shown.
  int64_t droppedFrames() const { return dropped_ + (decoder_ ? decoder_->droppedFrames() : 0); }

  // The pictures land here: RGBA32, the video's size once it is open, one texture for the
  // player's life, so a raw image can hold it before anything plays.
  const std::shared_ptr<Texture2D>& texture() const { return texture_; }

  // Blocks until the decoder has frames queued ahead, ended or failed. Only for tests and
  // measurements, which drive frames faster than a decoder would keep up.
  bool WaitForDecoder(std::chrono::milliseconds timeout = std::chrono::seconds(5));

  void OnDisable() override { Stop(); }
  void OnDestroy() override { Stop(); }

 private:
  // Moves every playing player on; the world runs it once a frame.
  static void AdvanceAll();
  void Advance();
  float Speed() const;
  void Open(const VideoDecoder::Info& info);
  void ShowDue();
  void End();
  void Fail(const std::string& message);

  std::unique_ptr<VideoDecoder> decoder_;
  // A source refused at Play, reported at the next update as decoder errors are.
  std::optional<std::string> pendingError_;
  VideoDecoder::Info info_;
  bool opened_ = false;
  double time_ = 0;
  int64_t frame_ = -1;
  int64_t dropped_ = 0;
  VideoFrame shown_;
  std::set<uint16_t> mutedTracks_;
  std::shared_ptr<VideoAudioTrack> audio_;
  std::shared_ptr<Texture2D> texture_ = std::make_shared<Texture2D>(0, 0);
};

}  // namespace Engine
