#pragma once
// Decoded music waiting for the audio device: 16-bit stereo frames at the
// device's rate, each with the moment of the music where it ends (seconds
// in the stream's own frames). One thread puts (the decoder, off the audio
// thread), one takes (the audio thread); neither waits, allocates or calls
// the system. `clear` and `skipUntil` run while the audio thread does not
// take.
#include <atomic>
#include <cstdint>
#include <vector>

class DecodedRing {
 public:
  // About 0.75 s at 44.1 kHz: the decoder may be kept from its thread that
  // long on a busy machine.
  static constexpr int64_t kFrames = 32768;

  DecodedRing();

  // Putting side.
  int64_t room() const;
  // `frames` frames playing the music from `musicFrom` to `musicTo`.
  void put(const int16_t* samples, int64_t frames, double musicFrom, double musicTo);

  // Taking side. At most `frames` frames into `out`; the music's moment
  // where the last one taken ends goes to `musicTo` (left alone when none).
  int64_t take(int16_t* out, int64_t frames, double& musicTo);
  int64_t ready() const;

  // Drops the frames that end before `moment`; whether it got there.
  bool skipUntil(double moment, double& musicTo);
  void clear();

 private:
  std::vector<int16_t> samples;
  std::vector<double> musicEnds;
  std::atomic<int64_t> putFrames{0};
  std::atomic<int64_t> takenFrames{0};
};
