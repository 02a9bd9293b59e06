#pragma once
// A click on a sink of a PulseAudio-protocol server, to tie a recording of
// its monitor to the clock: one frame (+16000 left, -16000 right) amid
// silence, played on a stream of its own at 44.1 kHz, and the moment the
// server says the sink played it, on CLOCK_MONOTONIC (the steady clock).
// Header-only.
//
//   const double at = pulse::playClick(server.address(), "out");
//   ... the recording of out.monitor ...
//   const std::vector<int64_t> clicks = pulse::clicksIn(samples);
//
// The moment: the server's answers about the stream, each the frame played
// when it answered, are put on one line at the stream's rate, and their low
// end is taken, over the lowest eighth. PipeWire's PulseAudio server moves
// its read index a graph cycle at a time and tells the time of its answer,
// so an answer stands between the frame played and a cycle ahead;
// PulseAudio's agree within a fraction of a millisecond; one the machine
// kept back tells low. (libpulse's own interpolated time is no tie: from
// PipeWire's answers it ran up to 0.9 % fast or slow.)
#include <pulse/pulseaudio.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/TestTimeFactor.h"

namespace pulse {

// The rate of the clicks' streams and of the recordings they are found in.
constexpr int kClickRate = 44100;

constexpr int16_t kClick = 16000;

inline double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Waits, the loop's lock held and let go between looks, until `done`
// holds (at most 5 s on a quiet machine, times ZD_TEST_TIME_FACTOR);
// whether it does.
template <typename Done>
bool waitWithTheLoop(pa_threaded_mainloop* loop, Done done) {
  const auto limit = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(5.0 * testTimeFactor().value));
  while (!done() && std::chrono::steady_clock::now() < limit) {
    pa_threaded_mainloop_unlock(loop);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    pa_threaded_mainloop_lock(loop);
  }
  return done();
}

inline bool silentFrame(const std::vector<int16_t>& samples, int64_t frame) {
  return samples[static_cast<size_t>(2 * frame)] == 0 && samples[static_cast<size_t>(2 * frame + 1)] == 0;
}

// How far a sink fell behind the clock between two clicks, in ms: the
// seconds between the moments it played them, as the server told, less
// the frames between them in a recording of it.
inline double behindTheClockMs(double firstAt, double lastAt, int64_t firstClick, int64_t lastClick) {
  return (lastAt - firstAt) * 1000 - static_cast<double>(lastClick - firstClick) * 1000 / kClickRate;
}

// Where the clicks lie in a recording (16-bit stereo, interleaved).
inline std::vector<int64_t> clicksIn(const std::vector<int16_t>& samples) {
  std::vector<int64_t> clicks;
  const auto frames = static_cast<int64_t>(samples.size() / 2);
  for (int64_t f = 1; f + 1 < frames; ++f) {
    if (samples[static_cast<size_t>(2 * f)] == kClick && samples[static_cast<size_t>(2 * f + 1)] == -kClick &&
        silentFrame(samples, f - 1) && silentFrame(samples, f + 1)) {
      clicks.push_back(f);
    }
  }
  return clicks;
}

class ClickPlayer {
 public:
  static constexpr int kRate = kClickRate;

  ClickPlayer(const std::string& address, const std::string& sink) {
    loop = pa_threaded_mainloop_new();
    if (loop == nullptr || pa_threaded_mainloop_start(loop) < 0) return;
    pa_threaded_mainloop_lock(loop);
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), "click");
    if (context != nullptr &&
        pa_context_connect(context, address.empty() ? nullptr : address.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) >=
            0 &&
        waitLocked([&] { return pa_context_get_state(context) == PA_CONTEXT_READY; })) {
      const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
      stream = pa_stream_new(context, "click", &spec, nullptr);
      connected = stream != nullptr &&
                  pa_stream_connect_playback(stream, sink.c_str(), nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr) >= 0 &&
                  waitLocked([&] { return pa_stream_get_state(stream) == PA_STREAM_READY; });
    }
    pa_threaded_mainloop_unlock(loop);
  }
  ~ClickPlayer() {
    if (loop == nullptr) return;
    pa_threaded_mainloop_stop(loop);
    if (stream != nullptr) {
      pa_stream_disconnect(stream);
      pa_stream_unref(stream);
    }
    if (context != nullptr) {
      pa_context_disconnect(context);
      pa_context_unref(context);
    }
    pa_threaded_mainloop_free(loop);
  }
  ClickPlayer(const ClickPlayer&) = delete;
  ClickPlayer& operator=(const ClickPlayer&) = delete;

  // Plays the click 0.1 s into 0.4 s of silence and waits until it has
  // been played: the steady clock's seconds when it was; NaN when the
  // server did not tell.
  double play() {
    constexpr int64_t kClickFrame = kRate / 10;
    if (!connected) return std::nan("");
    std::vector<int16_t> sound(static_cast<size_t>(2 * kRate * 4 / 10), 0);
    sound[2 * kClickFrame] = kClick;
    sound[2 * kClickFrame + 1] = -kClick;
    pa_threaded_mainloop_lock(loop);
    std::vector<double> lines;
    double frame = 0, at = 0;
    if (pa_stream_write(stream, sound.data(), sound.size() * sizeof(int16_t), nullptr, 0, PA_SEEK_RELATIVE) >= 0) {
      waitLocked([&] {
        if (!playedFrame(frame, at)) return false;
        lines.push_back(frame - at * kRate);
        return frame > kClickFrame + kRate / 10;
      });
    }
    pa_threaded_mainloop_unlock(loop);
    if (frame <= kClickFrame || lines.empty()) return std::nan("");
    // An answer the machine kept back tells low: the lowest eighth are
    // stepped over.
    const auto low = lines.begin() + static_cast<std::ptrdiff_t>(lines.size() / 8);
    std::nth_element(lines.begin(), low, lines.end());
    return (kClickFrame - *low) / kRate;
  }

 private:
  template <typename Done>
  bool waitLocked(Done done) {
    return waitWithTheLoop(loop, done);
  }

  // The frame the server played when it answered a question asked now, and
  // the steady clock's seconds then.
  bool playedFrame(double& frame, double& at) {
    pa_operation* asking = pa_stream_update_timing_info(stream, nullptr, nullptr);
    if (asking == nullptr) return false;
    waitLocked([&] { return pa_operation_get_state(asking) != PA_OPERATION_RUNNING; });
    pa_operation_unref(asking);
    const pa_timing_info* told = pa_stream_get_timing_info(stream);
    if (told == nullptr || told->read_index_corrupt || told->playing == 0) return false;
    timeval wall{};
    gettimeofday(&wall, nullptr);
    at = steadySeconds() - static_cast<double>(wall.tv_sec - told->timestamp.tv_sec) -
         static_cast<double>(wall.tv_usec - told->timestamp.tv_usec) / 1e6;
    frame = static_cast<double>(told->read_index) / 4 - static_cast<double>(told->sink_usec) * kRate / 1e6;
    return true;
  }

  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  bool connected = false;
};

// Plays one click on `sink` of the server at `address` (empty: the one
// PULSE_SERVER names): the steady clock's seconds when the sink played it,
// NaN when it could not tell.
inline double playClick(const std::string& address, const std::string& sink) {
  ClickPlayer player(address, sink);
  return player.play();
}

}  // namespace pulse
