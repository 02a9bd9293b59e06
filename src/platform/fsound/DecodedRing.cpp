/*
 * Hands stereo frames from one putting thread to one taking thread without a lock, each with the
 * moment of the music at which it ends. Both counters hold running totals: their difference is the
 * fill, and their remainder by kFrames is the slot. Each side publishes its own counter with
 * release after its work on the slots, and the other side reads it with acquire.
 */
#include "platform/fsound/DecodedRing.h"

#include <algorithm>
#include <cstring>

DecodedRing::DecodedRing() : samples(static_cast<size_t>(2 * kFrames)), musicEnds(static_cast<size_t>(kFrames)) {}

int64_t DecodedRing::room() const {
  return kFrames - (putFrames.load(std::memory_order_relaxed) - takenFrames.load(std::memory_order_acquire));
}

int64_t DecodedRing::ready() const {
  return putFrames.load(std::memory_order_acquire) - takenFrames.load(std::memory_order_relaxed);
}

void DecodedRing::put(const int16_t* from, int64_t frames, double musicFrom, double musicTo) {
  const int64_t first = putFrames.load(std::memory_order_relaxed);
  frames = std::min(frames, room());
  for (int64_t f = 0; f < frames; ++f) {
    const auto at = static_cast<size_t>((first + f) % kFrames);
    samples[2 * at] = from[2 * f];
    samples[2 * at + 1] = from[2 * f + 1];
    // Spreads the span evenly: 4 frames from 1.0 to 2.0 end at 1.25, 1.5, 1.75 and 2.0.
    musicEnds[at] = musicFrom + (musicTo - musicFrom) * static_cast<double>(f + 1) / static_cast<double>(frames);
  }
  putFrames.store(first + frames, std::memory_order_release);
}

int64_t DecodedRing::take(int16_t* out, int64_t frames, double& musicTo) {
  const int64_t first = takenFrames.load(std::memory_order_relaxed);
  frames = std::min(frames, ready());
  for (int64_t done = 0; done < frames;) {
    const int64_t at = (first + done) % kFrames;
    // Copies up to the ring's end, then goes on from slot 0: 30 frames starting 10 before the end
    // go as 10 and 20.
    const int64_t run = std::min(frames - done, kFrames - at);
    std::memcpy(out + 2 * done, &samples[static_cast<size_t>(2 * at)], static_cast<size_t>(run) * 2 * sizeof(int16_t));
    done += run;
  }
  // When nothing was taken, the caller's `musicTo` stays as it was.
  if (frames > 0) musicTo = musicEnds[static_cast<size_t>((first + frames - 1) % kFrames)];
  takenFrames.store(first + frames, std::memory_order_release);
  return frames;
}

// Drops frames that end before `moment` and keeps one ending exactly at it; false means that the
// ring ran empty.
bool DecodedRing::skipUntil(double moment, double& musicTo) {
  int64_t first = takenFrames.load(std::memory_order_relaxed);
  const int64_t end = putFrames.load(std::memory_order_acquire);
  while (first < end && musicEnds[static_cast<size_t>(first % kFrames)] < moment) {
    musicTo = musicEnds[static_cast<size_t>(first % kFrames)];
    ++first;
  }
  takenFrames.store(first, std::memory_order_release);
  return first < end;
}

// The two stores are separate steps, so neither side may be using the ring meanwhile.
void DecodedRing::clear() {
  putFrames.store(0);
  takenFrames.store(0);
}
