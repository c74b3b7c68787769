#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/video/VideoPlayer.h"
#include "shell/views/Trigger.h"

namespace Vestan::Support {

// A trigger on the object of a video player that reports the start ("video_started") and the
// end ("video_end") of a video to its view. The script plays videos by name through the
// class-wide Play and Stop, which address the object at defaultObjectName. Videos play muted;
// every started video is reported as ended exactly once, also when it fails.
class VideoTrigger : public Trigger {
 public:
  static constexpr std::string_view TypeName = "VideoTrigger";
  template <class V>
  static void Fields(V& v) {
    Trigger::Fields(v);
  }

  static inline std::string defaultObjectName = "Main/Video";
  static void ResetClassState();

  // The video file of name (".mp4") from the content folders, on the trigger at
  // defaultObjectName; nothing when there is none.
  static void Play(const std::string& name, float speed);
  // Ends the video on that trigger when its player is enabled; nothing otherwise.
  static void Stop();

  // The player on the same object, found at creation (or at start, or at the first play, when
  // it was added after the trigger).
  Engine::Ref<Engine::VideoPlayer> video;
  // A started video is being watched.
  bool isPlaying = false;
  int64_t frameCount = 0;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  static VideoTrigger* Addressed();
  // Finds the player on this object and listens to it.
  void Bind();
  void StartPlay(const std::string& url, float speed);
  void OnVideoStarted(Engine::VideoPlayer* player);
  void OnVideoErrorReceived(Engine::VideoPlayer* player, const std::string& message);
  void OnVideoEnd();
};

}  // namespace Vestan::Support
