#pragma once
// Clock: the program's one time base. It runs on the performance counter
// (or the millisecond timer when there is none), gives each frame its time
// step, and while music plays is pulled back onto the music's play position
// once a second (after the music's end it runs on), so that scenes and
// recorded MIDI events keep in step with the music. While the music plays
// the time never runs back: a re-base onto music heard behind it holds the
// time until the music has caught up. It pauses together with the music.
// No instances: all static.
#include <cstdint>

class Clock {
 public:
  Clock() = delete;

  static void reset();
  // The clock time in seconds; also measures the frame step.
  static double getTime();
  // The clock time, leaving the frame step alone.
  static double peekTime();
  // getTime, then the seconds since the reading before it.
  static double getDeltaTime();
  // Freezes or resumes the clock and the music.
  static void pause(bool pause);
  static void syncToMusic(double rawTime);

  // Test seam: where the performance counter is read (false: no counter, so
  // the millisecond timer serves). Null restores the real counter.
  using CounterSource = bool (*)(int64_t& counter, int64_t& frequency);
  static void setCounterSource(CounterSource source);
};
