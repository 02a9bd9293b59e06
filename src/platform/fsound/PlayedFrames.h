#pragma once
// Where a sound server's playback stream stands, from what the server told
// at moments: the frame it was playing when it answered. Each answer is
// carried on to the present at the stream's rate, and the frame played is
// the answers' of the last second at their low end, over the lowest eighth
// of them, never less than a frame given before.
//
// Why the low end: PipeWire's PulseAudio server moves the stream's read
// index a whole graph cycle at a time and tells the time of its answer, so
// its answers stand between the frame being played and a cycle ahead of
// it. PulseAudio's agree within a fraction of a millisecond, but one that
// the machine kept back tells low, and those are stepped over.
// (libpulse's own interpolation fits a rate to the answers, and from such
// answers it ran up to 0.9 % fast or slow for seconds.)
#include <array>

class PlayedFrames {
 public:
  // A stream played at `rate` frames a second, from no answer on.
  void start(double rate);
  // The server played `frame` at `at` (seconds); while it does not play,
  // the frame stands there.
  void tell(double at, double frame, bool playing);
  bool told() const { return count > 0; }
  // The frame played at `now`.
  double frameAt(double now);

 private:
  struct Answer {
    double at;
    double frame;
  };
  static constexpr int kKept = 64;
  static constexpr double kWindowSeconds = 1.0;
  // At most one answer in this many is taken to be kept back.
  static constexpr int kKeptBackAtMost = 8;

  double framesPerSecond = 44100.0;
  std::array<Answer, kKept> answers{};
  int count = 0;
  int newestAt = -1;
  bool playing = false;
  double given = 0.0;
};
