/*
 * Plays one clip at a time by running the source's volume through tweens. Play takes the source,
 * then either fades in directly or fades out first, and the end of that fade-out starts the
 * fade-in. The clip is read only when the fade-in begins, so a Play during a fade-out replaces the
 * clip waiting its turn. Both fades share one tween handle, and each ends the previous fade before
 * starting.
 */
#include "shell/support/AudioPlayer.h"

#include "engine/scene/SceneObject.h"
#include "engine/tween/Tween.h"

namespace Vestan::Support {

void AudioPlayer::Start() {
  TakeSource();
  if (clip && !played) Play();
}

void AudioPlayer::TakeSource() {
  if (sourceTaken) return;
  sourceTaken = true;
  source = GetComponent<Engine::AudioSource>();
  if (source) volume = source->volume;
}

void AudioPlayer::Play() {
  if (!IsActiveAndEnabled()) return;
  TakeSource();
  Engine::AudioSource* s = source.Get();
  if (!s || !s->IsActiveAndEnabled()) return;
  // Set only once the checks above have passed, so a Play refused while inactive still leaves the
  // configured clip for Start.
  played = true;
  if (!s->clip || !s->isPlaying()) {
    FadeIn();
  } else {
    FadeOut();
  }
}

void AudioPlayer::Play(std::shared_ptr<Engine::AudioClip> next) {
  clip = std::move(next);
  Play();
}

void AudioPlayer::Play(std::shared_ptr<Engine::AudioClip> next, float targetVolume) {
  TakeSource();  // first, so the source's volume does not replace the one given
  volume = targetVolume;
  clip = std::move(next);
  Play();
}

void AudioPlayer::Stop() {
  KillLastTweener();
  if (Engine::AudioSource* s = source.Get()) s->Stop();
}

float AudioPlayer::GetVolume() const {
  Engine::AudioSource* s = source.Get();
  return s ? s->volume : 0.0f;
}

void AudioPlayer::SetVolume(float value) {
  if (Engine::AudioSource* s = source.Get()) s->volume = value;
}

void AudioPlayer::KillLastTweener() {
  if (!tweener) return;
  // Ended without completing: a completed fade-out would start the next fade-in, even from Stop.
  if (tweener.IsActive() && tweener.IsPlaying()) tweener.Kill(false);
  tweener = Engine::TweenHandle();
}

void AudioPlayer::FadeOut() {
  KillLastTweener();
  // The player is the target: its fades end, without completing, when it is destroyed.
  tweener = Engine::Tween::To([this] { return GetVolume(); }, [this](float v) { SetVolume(v); }, 0, tweenDuration)
                .SetEase(tweenEase)
                .SetTarget(this)
                .OnComplete([this] { FadeIn(); });
}

void AudioPlayer::FadeIn() {
  KillLastTweener();
  Engine::AudioSource* s = source.Get();
  if (!clip || !s) return;
  s->clip = clip;
  // Silent before playback starts, so no sound at the old volume slips out. With a volume of 0.8
  // and a linear fade of 0.5 seconds, it reaches 0.4 after 0.25 seconds.
  s->volume = 0;
  s->Play();
  tweener = Engine::Tween::To([this] { return GetVolume(); }, [this](float v) { SetVolume(v); }, volume, tweenDuration)
                .SetEase(tweenEase)
                .SetTarget(this)
                .OnComplete([this] { KillLastTweener(); });
}

}  // namespace Vestan::Support
