#include "engine/video/VideoPlayer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "engine/platform/ContentFiles.h"
#include "engine/scene/World.h"

namespace Engine {

namespace {
// "concat:", "pipe:", "subfile,,start,0,end,9,,:" and the like: FFmpeg reads a name that starts
// with a protocol and a colon (or a comma and options) as that protocol, so no such name may pass
// as a file.
bool HasProtocolPrefix(std::string_view source) {
  size_t end = source.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.");
  if (end == 0 || end == std::string_view::npos) return false;
  return source[end] == ':' || (source[end] == ',' && source.find(':', end) != std::string_view::npos);
}

bool IsFileAddress(std::string_view source) {
  return source.size() >= 7 && std::equal(source.begin(), source.begin() + 7, "file://", [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

std::vector<Ref<VideoPlayer>>& Playing() {
  static std::vector<Ref<VideoPlayer>> players;
  // A static initializer runs once, so the reset hook is added a single time, on first use.
  static bool registered = ResetRegistry::Add("VideoPlayer", [] { players.clear(); });
  (void)registered;
  return players;
}

// The file a source names, or empty with the reason when it names none the player may open. A
// url comes from content (a template, the script), so it names a file of the content folders
// only: a path there (relative ones are taken in them, data folder first) or a "file://" address
// of one. Streams and other protocols are refused.
std::string FilePath(const std::string& source, std::string& error) {
  if (source.empty()) {
    error = "the video player has no url to play";
    return {};
  }
  try {
    if (IsFileAddress(source)) return ContentFiles::ReadAddress(source);
    if (!HasProtocolPrefix(source)) return ContentFiles::ForRead(source);
  } catch (const FileAccessError& e) {
    error = e.what();
    return {};
  }
  error = Log::Format(
      "refused the video url '{0}': a video player plays files of the data folder or the shipped folder only",
      Log::Cut(source, 256));
  return {};
}
}  // namespace

void VideoPlayer::Play() {
  if (!IsActiveAndEnabled()) {
    Log::Warning("VideoPlayer is not active and enabled; Play ignored");
    return;
  }
  Stop();
  auto& playing = Playing();
  if (std::find(playing.begin(), playing.end(), this) == playing.end()) playing.emplace_back(this);
  World::Current().AddSystem("video", FramePhase::Input, [] { AdvanceAll(); });
  std::string error;
  std::string path = FilePath(url, error);
  if (path.empty()) {
    Log::WarningFormat("VideoPlayer on '{0}' cannot play: {1}", GetSceneObject()->GetName(), error);
    pendingError_ = error;
    return;
  }
  audio_ = std::make_shared<VideoAudioTrack>();
  decoder_ = std::make_unique<VideoDecoder>(path, std::set<int>(mutedTracks_.begin(), mutedTracks_.end()), audio_);
}

void VideoPlayer::Stop() {
  pendingError_.reset();
  // Read the count before the reset, which destroys the decoder and joins its worker.
  if (decoder_) dropped_ += decoder_->droppedFrames();
  decoder_.reset();
  audio_.reset();
  shown_ = VideoFrame{};
  opened_ = false;
  time_ = 0;
  frame_ = -1;
}

void VideoPlayer::EnableAudioTrack(uint16_t track, bool enabled) {
  if (enabled)
    mutedTracks_.erase(track);
  else
    mutedTracks_.insert(track);
}

bool VideoPlayer::WaitForDecoder(std::chrono::milliseconds timeout) {
  return decoder_ && decoder_->WaitBuffered(timeout);
}

void VideoPlayer::AdvanceAll() {
  // A copy: notifications may start or stop players.
  std::vector<Ref<VideoPlayer>> players = Playing();
  // Both tests are made at the moment of the call, because an earlier player's listener may have
  // destroyed or stopped this one.
  for (const Ref<VideoPlayer>& p : players)
    if (VideoPlayer* player = p.Get(); player && player->isPlaying()) player->Advance();
  std::erase_if(Playing(), [](const Ref<VideoPlayer>& p) { return !p || !p->isPlaying(); });
}

void VideoPlayer::Advance() {
  if (pendingError_) {
    // Moved out and cleared before Fail, so a listener finds the player stopped and can call Play,
    // which may store a new error.
    std::string error = std::move(*pendingError_);
    pendingError_.reset();
    Fail(error);
    return;
  }
  if (!decoder_) return;
  // On the frame that opens the video the clock stays at 0, so frame 0 is due; time is added from
  // the next frame on.
  if (!opened_) {
    if (std::optional<VideoDecoder::Info> info = decoder_->Opened()) {
      Open(*info);
      started.Invoke(this);
      if (!decoder_) return;  // stopped by a listener
    } else if (decoder_->Finished()) {
      Fail(decoder_->TakeError().value_or("the video ended before it opened"));
      return;
    } else {
      return;
    }
  } else {
    time_ += static_cast<double>(Time::unscaledDeltaTime()) * Speed();
    if (audio_) audio_->SetSpeed(Speed());
  }
  ShowDue();
}

float VideoPlayer::Speed() const { return std::isfinite(playbackSpeed) && playbackSpeed > 0 ? playbackSpeed : 0.0f; }

void VideoPlayer::Open(const VideoDecoder::Info& info) {
  opened_ = true;
  info_ = info;
  dropped_ = 0;
  time_ = 0;
  // The same texture object is resized in place, so materials and images holding it need no
  // update.
  if (texture_->width() != info.width || texture_->height() != info.height)
    texture_->Reinitialize(info.width, info.height);
  texture_->Apply();
  if (targetMaterial) targetMaterial->SetTexture(targetMaterialProperty, texture_);
  if (info.playedAudioTrack >= 0) {
    audio_->SetSpeed(Speed());
    AudioMixer::Instance().AddStream(audio_);
  }
}

void VideoPlayer::ShowDue() {
  // The slack keeps a frame due at exactly its time despite summed frame deltas.
  int64_t due = static_cast<int64_t>(std::floor(time_ * info_.frameRate + 1e-6));
  if (decoder_->TakeDue(due, shown_)) {
    std::span<uint8_t> pixels = texture_->GetRawTextureData();
    // The copy is made only when both sizes agree, as memcpy checks no bounds.
    if (shown_.rgba.size() == pixels.size()) {
      std::memcpy(pixels.data(), shown_.rgba.data(), pixels.size());
      texture_->Apply();
    }
    frame_ = shown_.index;
  }
  if (!decoder_->Finished()) return;
  // Finished() implies an empty queue, so an error surfaces after the good frames before it.
  // Without one, a last frame 99 stays while 99 is due and playback ends when 100 is.
  if (std::optional<std::string> error = decoder_->TakeError())
    Fail(*error);
  else if (due > frame_)  // the last frame has had its time
    End();
}

void VideoPlayer::End() {
  dropped_ += decoder_->droppedFrames();
  decoder_.reset();
  audio_.reset();
  shown_ = VideoFrame{};  // the texture keeps the picture; the buffer can go
  opened_ = false;
}

void VideoPlayer::Fail(const std::string& message) {
  // Ends first, so listeners see isPlaying() false and may start another video.
  if (decoder_) End();
  errorReceived.Invoke(this, message);
}

}  // namespace Engine
