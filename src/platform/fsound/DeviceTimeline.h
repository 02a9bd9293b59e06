#pragma once
// What the audio device is playing, told from what its callback was handed.
//
// The callback fills chunks of the device's frames, and the device plays
// each chunk one device buffer after the callback handed it: a sound server
// holds a buffer's worth ahead of what it plays. So the frame being heard
// now is the frame handed last, less the buffer, plus what the wall clock
// has run through the chunk in hand since (never past it). The chunks kept
// here (music first, then silence where the music paused, ended or faded
// out) turn that frame of the device into a moment of the music.
//
// Times of the music are seconds in the stream's own frames, so that a
// converter's rounding cannot make them drift. Not locked: the sound layer
// calls it with the device locked.
#include <array>
#include <cstdint>

class DeviceTimeline {
 public:
  // Nothing handed yet; `bufferFrames` of the device ahead of what is heard.
  void reset(int64_t bufferFrames);

  // The callback handed `frames` device frames at `handedAt` (seconds on any
  // steady clock): its first `musicFrames` play the music from `musicFrom`
  // to `musicTo`, the rest is silence.
  void handed(double handedAt, int64_t frames, int64_t musicFrames, double musicFrom, double musicTo);

  // The device frame heard at `now`; negative while the first buffer plays.
  double frameHeardAt(double now, int deviceRate) const;
  // The moment of the music heard at `now`: 0 before the music reaches the
  // ear, where the last music ended during silence.
  double musicHeardAt(double now, int deviceRate) const;
  // The device frames handed so far.
  int64_t framesHanded() const { return handedFrames; }

 private:
  struct Chunk {
    int64_t firstFrame;
    int64_t frames;
    int64_t musicFrames;
    double musicFrom;
    double musicTo;
  };
  // Enough for a device buffer several times over, whatever the chunk size.
  static constexpr int kKept = 16;

  const Chunk& kept(int age) const;

  std::array<Chunk, kKept> chunks{};
  int count = 0;
  int newest = -1;
  int64_t bufferFrames = 0;
  int64_t handedFrames = 0;
  double lastHandedAt = 0.0;
};
