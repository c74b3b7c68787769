// WAV bytes as a clip decodes them (Ogg Vorbis clips go through the asset target). A refusal
// says why; a clip has a layout and whole frames of samples in [-1, 1], never NaN.
#include "engine/assets/AudioClip.h"
#include "fuzz/FuzzSupport.h"

using namespace Engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Quiet();
  if (size < 4 || Fuzz::Text(data, 4) != "RIFF") return 0;
  std::string error;
  auto clip = AudioClip::Decode("fuzz", {data, size}, error);
  if (!clip) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (clip->channels() < 1 || clip->frequency() < 1) __builtin_trap();
  if (clip->GetData().size() % static_cast<size_t>(clip->channels()) != 0) __builtin_trap();
  for (float sample : clip->GetData())
    if (!(sample >= -1.0f && sample <= 1.0f)) __builtin_trap();
  return 0;
}
