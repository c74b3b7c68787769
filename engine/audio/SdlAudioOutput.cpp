/*
 * Feeds the mix to a sound device through SDL's queue. Open starts the audio subsystem, opens the
 * device and sets it playing; each Update then mixes just the frames that bring the queue back to
 * its target. The object owns the device and one count on the subsystem, and its destructor gives
 * both back.
 */
#include "engine/audio/SdlAudioOutput.h"

#include <SDL.h>

#include <algorithm>
#include <span>
#include <string>

#include "engine/audio/AudioError.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"

namespace Engine {

namespace {
// How far ahead of the device the mix is kept: enough to ride out a slow frame.
constexpr double kLeadSeconds = 0.06;
}  // namespace

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::Open(int sampleRate, int channels) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    throw AudioError(std::string("SDL audio could not start: ") + SDL_GetError());
  SDL_AudioSpec want{};
  want.freq = sampleRate;
  want.format = AUDIO_F32SYS;
  // Clamped before the cast, since 300 would otherwise wrap to 44 in a Uint8.
  want.channels = static_cast<Uint8>(std::clamp(channels, 1, 8));
  want.samples = 1024;
  want.callback = nullptr;  // queued from the main thread
  SDL_AudioSpec have{};
  // Rate and channel count may change but the sample format may not, so the mixer can write floats
  // whatever the hardware takes.
  SDL_AudioDeviceID device =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device == 0) {
    // Copied before the quit, which could change SDL's error text. The quit balances the init
    // above, as no object exists yet to do it.
    std::string reason = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    throw AudioError("the sound device could not be opened: " + reason);
  }
  Log::InfoFormat("Sound device open: {0} Hz, {1} channels ({2})", have.freq, have.channels,
                  SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?");
  std::unique_ptr<SdlAudioOutput> output(new SdlAudioOutput(device, have.freq, have.channels, have.samples));
  // SDL opens devices paused; without this the queue would never drain.
  SDL_PauseAudioDevice(device, 0);
  return output;
}

// The target is the larger of two device buffers and the lead time: at 48000 Hz with 1024-frame
// buffers, 2880 beats 2048.
SdlAudioOutput::SdlAudioOutput(uint32_t device, int sampleRate, int channels, int deviceBufferFrames)
    : device_(device),
      sampleRate_(sampleRate),
      channels_(channels),
      targetFrames_(std::max<int64_t>(2 * deviceBufferFrames, static_cast<int64_t>(sampleRate * kLeadSeconds))) {}

SdlAudioOutput::~SdlAudioOutput() {
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int64_t SdlAudioOutput::QueuedFrames() const { return SDL_GetQueuedAudioSize(device_) / (sizeof(float) * channels_); }

void SdlAudioOutput::Update(AudioMixer& mixer, double /*unscaledDeltaTime*/) {
  // With a target of 2880 and 2080 frames queued, 800 are mixed. A full queue mixes nothing, so
  // playback positions stand still for that frame.
  int64_t missing = targetFrames_ - QueuedFrames();
  if (missing <= 0) return;
  buffer_.resize(static_cast<size_t>(missing * channels_));
  mixer.Mix(buffer_);
  // The device takes floats in [-1, 1]; a loud sum clips rather than wraps.
  for (float& s : buffer_) s = std::clamp(s, -1.0f, 1.0f);
  if (SDL_QueueAudio(device_, buffer_.data(), static_cast<Uint32>(buffer_.size() * sizeof(float))) != 0)
    Log::ErrorFormat("Sound could not be queued: {0}", SDL_GetError());
}

}  // namespace Engine
