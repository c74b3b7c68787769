#pragma once

#include <memory>
#include <string_view>

#include "engine/assets/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Ref.h"
#include "engine/scene/Behaviour.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenHandle.h"

namespace Vestan::Support {

// Background music on the audio source of the same object: playing a clip fades out what plays,
// then fades the new clip in from silence to the player's volume (the source's volume when the
// player starts, or the one given to Play). Both fades take tweenDuration with tweenEase.
class AudioPlayer : public Engine::Behaviour {
 public:
  static constexpr std::string_view TypeName = "AudioPlayer";
  template <class V>
  static void Fields(V& v) {
    v("tweenDuration", &AudioPlayer::tweenDuration);
    v("tweenEase", &AudioPlayer::tweenEase);
    v("clip", &AudioPlayer::clip);
  }

  float tweenDuration = 0.5f;
  Engine::Ease tweenEase = Engine::Ease::Linear;
  // Played next; played when the player starts if set.
  std::shared_ptr<Engine::AudioClip> clip;

  // Does nothing unless both the player and its audio source are active and enabled.
  void Play();
  void Play(std::shared_ptr<Engine::AudioClip> next);
  void Play(std::shared_ptr<Engine::AudioClip> next, float targetVolume);
  // Ends any fade and stops the source at once; the volume stays where the fade left it.
  void Stop();

  // The fade in progress, if any.
  const Engine::TweenHandle& Fade() const { return tweener; }
  float TargetVolume() const { return volume; }

  void Start() override;

 private:
  // Takes the source and its volume once: at start, or at the first Play before it.
  void TakeSource();
  float GetVolume() const;
  void SetVolume(float value);
  void KillLastTweener();
  void FadeOut();
  void FadeIn();

  Engine::Ref<Engine::AudioSource> source;
  bool sourceTaken = false;
  bool played = false;  // a Play before Start took its place
  Engine::TweenHandle tweener;
  float volume = 1;
};

}  // namespace Vestan::Support
