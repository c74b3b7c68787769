#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/assets/AudioClip.h"
#include "engine/audio/AudioVoice.h"
#include "engine/scene/Behaviour.h"

namespace Engine {

// Plays a clip into the mixer: the source's own clip (Play, Stop, loop, time) and any number of
// one-shots on top (PlayOneShot). Only a source that is active and enabled can start sounding;
// disabling it or deactivating its object stops everything it plays.
class AudioSource : public Behaviour {
 public:
  static constexpr std::string_view TypeName = "AudioSource";
  template <class V>
  static void Fields(V& v) {
    v("clip", &AudioSource::clip);
    v("volume", &AudioSource::volume);
    v("loop", &AudioSource::loop);
  }

  std::shared_ptr<AudioClip> clip;
  // 0 to 1; values outside are clamped when mixed.
  float volume = 1;
  // Read at every mix, so it can change while playing.
  bool loop = false;

  // Plays `clip` from its start (restarting it when it plays already).
  void Play();
  // Stops the clip and every one-shot; time goes back to 0.
  void Stop();
  // Plays a clip once on top of whatever plays, at volume × volumeScale; it never loops and
  // does not change `clip` or `time`.
  void PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1);

  // The clip or a one-shot is sounding.
  bool isPlaying() const { return main_.has_value() || !oneShots_.empty(); }
  // Seconds into the playing clip; 0 when it does not play.
  float time() const { return main_ ? static_cast<float>(main_->Time()) : 0.0f; }
  // Moves the playing clip to a position (clamped to the clip); does nothing when it does not play.
  void SetTime(float seconds);

  // Called by the mixer: adds this source's sound into out and moves playback on.
  void MixInto(std::span<float> out, int channels, int sampleRate);

  void OnDisable() override { Stop(); }

 private:
  bool CanStart(const char* what) const;

  std::optional<AudioVoice> main_;
  std::vector<AudioVoice> oneShots_;
};

}  // namespace Engine
