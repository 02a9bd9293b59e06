#pragma once
// An audio device the music plays on: once open, it asks for 16-bit stereo
// frames on a thread of its own (the audio thread), with its lock held, and
// tells which moment of the music it is playing. While it is not active it
// plays silence without asking, so that a device opened to take another's
// place can wait for the music to be ready for it.
#include <cstdint>

class AudioPlayback {
 public:
  // What a fill handed: its first `musicFrames` frames play the music from
  // `musicFrom` to `musicTo` (seconds of the stream's own frames), the rest
  // is silence.
  struct Fill {
    int64_t musicFrames;
    double musicFrom;
    double musicTo;
  };
  // Fills `frames` frames at `out`, the first of which is the device's frame
  // `firstFrame`. Runs on the audio thread: waits for nothing, allocates
  // nothing, calls no system function.
  using Filler = Fill (*)(int16_t* out, int frames, int64_t firstFrame);

  explicit AudioPlayback(Filler fillWith) : filler(fillWith) {}
  virtual ~AudioPlayback() = default;
  AudioPlayback(const AudioPlayback&) = delete;
  AudioPlayback& operator=(const AudioPlayback&) = delete;

  // Opens output `name` (nullptr: the system's default output) at `rate`
  // and starts it; false when it does not open.
  virtual bool open(const char* name, int rate) = 0;
  virtual void lock() = 0;
  virtual void unlock() = 0;

  // With the lock held. The moment of the music being heard now.
  virtual double musicHeard() = 0;
  // Whether every frame before `frame` went to the device (it plays what it
  // was given out before a close ends).
  virtual bool handedPast(int64_t frame) = 0;
  // Whether every frame before `frame` has been heard.
  virtual bool playedPast(int64_t frame) = 0;
  // A new stream plays from here: what was handed before is no music of it.
  virtual void startMusic() = 0;
  void setActive(bool on) { active = on; }

  // On any thread: the device went away (its sound server gone, unplugged).
  virtual bool lost() = 0;
  // About how long a frame handed now takes to be heard.
  virtual double latencySeconds() = 0;
  // Whether anyone hears what it plays (SDL's dummy output plays to nobody).
  virtual bool heard() { return true; }
  // Whether it asks for frames no faster than it plays them (SDL's disk
  // output writes its file as fast as it is handed frames).
  virtual bool playsInRealTime() { return true; }
  // At the process's end: stops asking for frames, and says whether the
  // device is to be left open for the process's end to close, where a close
  // would only wait for what the device still plays.
  virtual bool silenceForProcessEnd() { return false; }

 protected:
  // The filler's frames while active, else silence where the music stood.
  Fill fill(int16_t* out, int frames, int64_t firstFrame, double musicNow);

 private:
  Filler filler;
  bool active = false;
};
