/*
 * Drives video playback from the frame loop. Play lists the player and creates a decoder with its
 * audio track; AdvanceAll then calls Advance on the listed players, which waits for the decoder to
 * open, moves the clock and shows the frame that is due. Stop, End and Fail all drop the decoder,
 * and isPlaying, which rests on decoder_ and pendingError_, decides whether a player stays listed.
 * Listeners run in the middle of this and may change that state.
 */
#include "engine/video/VideoPlayer.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/core/Time.h"
#include "engine/scene/World.h"

namespace Engine {

namespace {
constexpr std::string_view kFileScheme = "file://";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%2F" and the like back to their characters; a "%" without two hex digits stays as it is.
std::string Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    int hi = 0, lo = 0;
    // For "%2F" the digits give 2 * 16 + 15 = 47, the slash. The size test comes first so that
    // both digits lie inside the text.
    if (text[i] == '%' && i + 2 < text.size() && (hi = HexDigit(text[i + 1])) >= 0 && (lo = HexDigit(text[i + 2])) >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<Ref<VideoPlayer>>& Playing() {
  static std::vector<Ref<VideoPlayer>> players;
  // A static initializer runs once, so the reset hook is added a single time, on first use.
  static bool registered = ResetRegistry::Add("VideoPlayer", [] { players.clear(); });
  (void)registered;
  return players;
}

// The file a source names, or empty with the reason when it names no file.
std::string FilePath(const std::string& source, std::string& error) {
  if (source.empty()) {
    error = "the video player has no url to play";
    return {};
  }
  if (source.starts_with(kFileScheme)) return Unescape(std::string_view(source).substr(kFileScheme.size()));
  if (source.find("://") != std::string::npos) {
    error = Log::Format("only video files can be played, not '{0}'", source);
    return {};
  }
  return source;
}
}  // namespace

void VideoPlayer::Play() {
  if (!IsActiveAndEnabled()) {
    Log::Warning("VideoPlayer is not active and enabled; Play ignored");
    return;
  }
  Stop();
  auto& playing = Playing();
  // Listed once even when restarted; a second entry would advance the clock twice a frame.
  if (std::find(playing.begin(), playing.end(), this) == playing.end()) playing.emplace_back(this);
  World::Current().AddSystem("video", FramePhase::Input, [] { AdvanceAll(); });
  std::string error;
  std::string path = FilePath(url, error);
  if (path.empty()) {
    // Keeps isPlaying() true without a decoder, so the next Advance reaches the error and reports
    // it.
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

float VideoPlayer::Speed() const {
  return std::isfinite(playbackSpeed) && playbackSpeed > 0 ? playbackSpeed : 0.0f;
}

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
