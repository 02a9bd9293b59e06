#pragma once
// Music on an SDL audio device, where no PulseAudio-protocol server runs
// (ALSA alone, SDL's dummy driver): SDL's callback fills the device's
// buffer of 4096 frames, and what is heard is told from the callbacks
// (DeviceTimeline.h). SDL's audio subsystem runs while it is open. SDL's
// close of a device sleeps two of its buffers (some 190 ms) after its last
// callback: at the process's end the device is paused and left to the
// process's end instead.
#include <SDL.h>

#include "platform/fsound/AudioPlayback.h"
#include "platform/fsound/DeviceTimeline.h"

class SdlPlayback : public AudioPlayback {
 public:
  explicit SdlPlayback(Filler fillWith) : AudioPlayback(fillWith) {}
  ~SdlPlayback() override;

  bool open(const char* name, int rate) override;
  void lock() override;
  void unlock() override;
  double musicHeard() override;
  bool handedPast(int64_t frame) override;
  bool playedPast(int64_t frame) override;
  void startMusic() override;
  bool lost() override;
  double latencySeconds() override;
  bool heard() override;
  bool playsInRealTime() override;
  bool silenceForProcessEnd() override;

 private:
  static void onCallback(void* self, Uint8* out, int bytes);

  SDL_AudioDeviceID device = 0;
  int rate = 44100;
  int64_t bufferFrames = 0;
  DeviceTimeline timeline;
};
