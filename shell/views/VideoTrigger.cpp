/*
 * Plays a video by name on the object at a class-wide path and reports its start and end through
 * the trigger's data and OnTrigger. StartPlay switches the player on; the player's started event
 * then sets isPlaying, which lets Update poll for the end. A finished video, an error and Stop all
 * lead to OnVideoEnd, which switches the player off again.
 */
#include "shell/views/VideoTrigger.h"

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/scene/SceneObject.h"
#include "shell/core/Loader.h"

namespace Vestan::Support {

namespace {
const bool kResetRegistered = Engine::ResetRegistry::Add("VideoTrigger", [] { VideoTrigger::ResetClassState(); });
}

void VideoTrigger::ResetClassState() {
  (void)kResetRegistered;
  defaultObjectName = "Main/Video";
}

VideoTrigger* VideoTrigger::Addressed() {
  Engine::SceneObject* object = Engine::SceneObject::Find(defaultObjectName);
  return object ? object->GetComponent<VideoTrigger>() : nullptr;
}

void VideoTrigger::Play(const std::string& name, float speed) {
  if (VideoTrigger* trigger = Addressed()) trigger->StartPlay(Core::Loader::LoadVideoURL(name, ".mp4"), speed);
}

void VideoTrigger::Stop() {
  VideoTrigger* trigger = Addressed();
  if (!trigger) return;
  Engine::VideoPlayer* player = trigger->video.Get();
  if (player && player->IsEnabled()) trigger->OnVideoEnd();
}

void VideoTrigger::Awake() { Bind(); }

void VideoTrigger::Start() {
  Trigger::Start();
  if (!video) Bind();  // a document may list the player after the trigger
}

void VideoTrigger::Bind() {
  video = GetSceneObject()->GetComponent<Engine::VideoPlayer>();
  Engine::VideoPlayer* player = video.Get();
  if (!player) return;
  // The trigger passes itself as the key of both subscriptions, so that OnDestroy can remove them.
  // The lambdas capture this and must not outlive it.
  player->started.Add([this](Engine::VideoPlayer* p) { OnVideoStarted(p); }, this);
  player->errorReceived.Add(
      [this](Engine::VideoPlayer* p, const std::string& message) { OnVideoErrorReceived(p, message); }, this);
}

void VideoTrigger::OnDestroy() {
  if (Engine::VideoPlayer* player = video.Get()) {
    player->started.Remove(this);
    player->errorReceived.Remove(this);
  }
}

void VideoTrigger::StartPlay(const std::string& url, float speed) {
  Engine::Log::Info("[VideoTrigger] url:" + url);
  // An empty url returns before the player is touched, so a video already running goes on.
  if (url.empty()) return;
  if (!video) Bind();
  Engine::VideoPlayer* player = video.Get();
  if (!player) {
    Engine::Log::WarningFormat("[VideoTrigger] no video player on '{0}'", GetSceneObject()->GetName());
    return;
  }
  // Enabled first, because OnVideoEnd leaves the player disabled after the previous video.
  player->SetEnabled(true);
  player->url = url;
  player->playbackSpeed = speed;
  player->EnableAudioTrack(0, false);
  player->Play();
}

void VideoTrigger::OnVideoStarted(Engine::VideoPlayer* player) {
  isPlaying = true;
  frameCount = player->frameCount();
  data = "video_started";
  OnTrigger();
}

void VideoTrigger::Update() {
  if (!isPlaying) return;
  Engine::VideoPlayer* player = video.Get();
  // With a frameCount of 300, frame 299 of a playing video returns here and frame 300 ends it. A
  // player that has stopped or is gone ends it too.
  if (player && player->isPlaying() && player->frame() < frameCount) return;
  OnVideoEnd();
}

void VideoTrigger::OnVideoErrorReceived(Engine::VideoPlayer*, const std::string& message) {
  Engine::Log::Warning("[VideoTrigger] error:" + message);
  OnVideoEnd();
}

void VideoTrigger::OnVideoEnd() {
  // Cleared so that the next Update returns early instead of reporting the end again.
  isPlaying = false;
  if (Engine::VideoPlayer* player = video.Get()) player->SetEnabled(false);
  data = "video_end";
  OnTrigger();
}

}  // namespace Vestan::Support
