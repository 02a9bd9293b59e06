/*
 * Passes a request for frames to the filler while active, else writes silence with the music
 * standing at `musicNow`.
 */
#include "platform/fsound/AudioPlayback.h"

#include <cstring>

AudioPlayback::Fill AudioPlayback::fill(int16_t* out, int frames, int64_t firstFrame, double musicNow) {
  if (active) return filler(out, frames, firstFrame);
  std::memset(out, 0, static_cast<size_t>(frames) * 2 * sizeof(int16_t));
  return Fill{0, musicNow, musicNow};
}
