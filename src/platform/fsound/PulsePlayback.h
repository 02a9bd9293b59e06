#pragma once
// Music on a PulseAudio-protocol server (PulseAudio, or PipeWire's
// pipewire-pulse) through libpulse: an asynchronous playback stream on a
// threaded main loop, written from the loop's thread as the server asks.
// What is heard is what the server says it has played (its answers about
// the stream, asked for as the position is read, carried on by
// `PlayedFrames`), turned into a moment of the music by the chunks
// written. The server's loss (its connection gone) is seen on any thread
// at once.
#include <pulse/pulseaudio.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/fsound/AudioPlayback.h"
#include "platform/fsound/MusicChunks.h"
#include "platform/fsound/PlayedFrames.h"

class PulsePlayback : public AudioPlayback {
 public:
  struct Sink {
    std::string name;
    std::string description;
  };
  // The server's sinks, when one answers (it is never started for this).
  static bool listSinks(std::vector<Sink>& sinks);
  // How often a server said one of the process's streams ran dry (frames
  // written too late for it, skipped).
  static int64_t underflowsTold();

  explicit PulsePlayback(Filler fillWith) : AudioPlayback(fillWith) {}
  ~PulsePlayback() override;

  bool open(const char* name, int rate) override;
  void lock() override;
  void unlock() override;
  double musicHeard() override;
  bool handedPast(int64_t frame) override;
  bool playedPast(int64_t frame) override;
  void startMusic() override;
  bool lost() override;
  double latencySeconds() override;

 private:
  static void onContextState(pa_context* context, void* self);
  static void onStreamState(pa_stream* stream, void* self);
  static void onWrite(pa_stream* stream, size_t bytes, void* self);
  static void onTiming(pa_stream* stream, void* self);
  static void onUnderflow(pa_stream* stream, void* self);

  bool connect();
  bool connectStream(const char* name);
  // The frame the server says is being heard (the last it told while it
  // tells nothing).
  double frameHeard();
  // Asks the server where the stream stands, unless it was asked just now.
  void askWhereItStands(double now);

  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  int rate = 44100;
  MusicChunks chunks;
  PlayedFrames played;
  double askedAt = -1.0;
  double lastFrameHeard = 0.0;
  std::atomic<bool> failed{false};
};
