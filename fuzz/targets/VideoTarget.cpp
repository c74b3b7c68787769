// A video file as the player opens it: demuxed and its first pictures decoded to RGBA, with
// sound tracks decoded too. A refusal is a clear error, never a crash.
extern "C" {
#include <libavutil/log.h>
}

#include <span>
#include <string>

#include "engine/video/VideoStream.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fuzz::Quiet();
  av_log_set_level(AV_LOG_QUIET);  // the library's own complaints about each damaged input
  std::string error;
  // A few frames reach the decoder's state after the first picture without costing seconds an input.
  int64_t frames = Engine::VideoStream::DecodeBytes(std::span<const uint8_t>(data, size), 4, error);
  if (frames < 0 && error.empty()) __builtin_trap();  // a failure always says why
  return 0;
}
