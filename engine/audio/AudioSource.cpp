/*
 * Turns play requests into voices and mixes them on demand. Play and PlayOneShot create a voice
 * and enlist the source with the mixer, which then calls MixInto. A voice that reports its end is
 * dropped; once none is left, isPlaying turns false and the mixer lets the source go.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"

namespace Engine {

namespace {
std::string ObjectName(const Component& c) { return c.GetSceneObject() ? c.GetSceneObject()->GetName() : "?"; }
}  // namespace

bool AudioSource::CanStart(const char* what) const {
  if (IsActiveAndEnabled()) return true;
  Log::WarningFormat("AudioSource on '{0}' is not active and enabled; {1} ignored", ObjectName(*this), what);
  return false;
}

void AudioSource::Play() {
  if (!CanStart("Play")) return;
  if (!clip) {
    // Play without a clip still ends the one that was running; one-shots go on.
    main_.reset();
    Log::WarningFormat("AudioSource on '{0}' has no clip to play", ObjectName(*this));
    return;
  }
  main_.emplace(clip, 1.0f);
  AudioMixer::Instance().Add(*this);
}

void AudioSource::Stop() {
  main_.reset();
  oneShots_.clear();
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
  if (!CanStart("PlayOneShot")) return;
  if (!oneShot) {
    Log::WarningFormat("AudioSource on '{0}' was given no clip to play once", ObjectName(*this));
    return;
  }
  // A negative scale becomes 0, so the voice is silent rather than inverted.
  oneShots_.emplace_back(std::move(oneShot), std::max(volumeScale, 0.0f));
  AudioMixer::Instance().Add(*this);
}

void AudioSource::SetTime(float seconds) {
  if (main_) main_->Seek(seconds);
}

void AudioSource::MixInto(std::span<float> out, int channels, int sampleRate) {
  float gain = volume > 0 ? std::min(volume, 1.0f) : 0.0f;  // NaN too gives silence
  if (main_ && !main_->MixInto(out, channels, sampleRate, gain, loop)) main_.reset();
  // Only volume is capped at 1, not the scale: volume 1.5 with scale 2 gives a gain of 2.
  std::erase_if(oneShots_,
                [&](AudioVoice& v) { return !v.MixInto(out, channels, sampleRate, gain * v.volumeScale(), false); });
}

}  // namespace Engine
