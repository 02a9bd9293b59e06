#include "platform/fsound/PulsePlayback.h"

#include <sys/time.h>

#include <chrono>
#include <thread>

namespace {

constexpr int kChannels = 2;
constexpr size_t kFrameBytes = kChannels * sizeof(int16_t);
// What the stream holds ahead of what is heard: enough for a busy machine
// to keep it fed, little enough for a stop to be heard soon.
constexpr pa_usec_t kTargetLatencyUs = 60000;
// A server that does not answer within this (stopped, or hung) is taken for
// none.
constexpr int kAnswerLimitMs = 2000;
constexpr const char* kClientName = "zd";
// How often the position read asks the server where the stream stands.
constexpr double kAskEverySeconds = 0.025;

std::atomic<int64_t> underflows{0};

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The steady clock's seconds at a moment of the wall clock just past.
double steadySecondsAt(const timeval& moment) {
  const auto wall = std::chrono::system_clock::now().time_since_epoch();
  const double since = std::chrono::duration<double>(wall).count() - static_cast<double>(moment.tv_sec) -
                       static_cast<double>(moment.tv_usec) / 1e6;
  return steadySeconds() - since;
}

bool contextGone(pa_context_state_t state) { return !PA_CONTEXT_IS_GOOD(state); }
bool streamGone(pa_stream_state_t state) { return !PA_STREAM_IS_GOOD(state); }

// Waits with the loop unlocked until `done` (read with it locked) holds or
// the server has not answered for too long.
template <typename Done>
bool waitLocked(pa_threaded_mainloop* loop, Done done) {
  for (int waited = 0; waited < kAnswerLimitMs; waited += 2) {
    if (done()) return true;
    pa_threaded_mainloop_unlock(loop);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    pa_threaded_mainloop_lock(loop);
  }
  return done();
}

// A connection of its own for one question to the server.
struct Connection {
  pa_threaded_mainloop* loop = pa_threaded_mainloop_new();
  pa_context* context = nullptr;

  bool open() {
    if (loop == nullptr || pa_threaded_mainloop_start(loop) < 0) return false;
    pa_threaded_mainloop_lock(loop);
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), kClientName);
    const bool up = context != nullptr && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
                    waitLocked(loop, [&] {
                      const pa_context_state_t state = pa_context_get_state(context);
                      return state == PA_CONTEXT_READY || contextGone(state);
                    }) &&
                    pa_context_get_state(context) == PA_CONTEXT_READY;
    pa_threaded_mainloop_unlock(loop);
    return up;
  }
  ~Connection() {
    if (loop == nullptr) return;
    pa_threaded_mainloop_stop(loop);
    if (context != nullptr) {
      pa_context_disconnect(context);
      pa_context_unref(context);
    }
    pa_threaded_mainloop_free(loop);
  }
};

void addSink(pa_context*, const pa_sink_info* info, int last, void* sinks) {
  if (last != 0 || info == nullptr) return;
  static_cast<std::vector<PulsePlayback::Sink>*>(sinks)->push_back(
      {info->name != nullptr ? info->name : "", info->description != nullptr ? info->description : ""});
}

}  // namespace

bool PulsePlayback::listSinks(std::vector<Sink>& sinks) {
  sinks.clear();
  Connection connection;
  if (!connection.open()) return false;
  pa_threaded_mainloop_lock(connection.loop);
  pa_operation* listing = pa_context_get_sink_info_list(connection.context, addSink, &sinks);
  const bool listed = listing != nullptr && waitLocked(connection.loop, [&] {
    return pa_operation_get_state(listing) != PA_OPERATION_RUNNING;
  });
  if (listing != nullptr) pa_operation_unref(listing);
  pa_threaded_mainloop_unlock(connection.loop);
  return listed;
}

PulsePlayback::~PulsePlayback() {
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

void PulsePlayback::onContextState(pa_context* context, void* self) {
  if (contextGone(pa_context_get_state(context))) static_cast<PulsePlayback*>(self)->failed = true;
}

void PulsePlayback::onStreamState(pa_stream* stream, void* self) {
  if (streamGone(pa_stream_get_state(stream))) static_cast<PulsePlayback*>(self)->failed = true;
}

// On the loop's thread, with its lock held: as much as the server asks,
// into its own memory.
void PulsePlayback::onWrite(pa_stream* stream, size_t bytes, void* self) {
  auto& playback = *static_cast<PulsePlayback*>(self);
  while (bytes >= kFrameBytes) {
    void* data = nullptr;
    size_t size = bytes;
    if (pa_stream_begin_write(stream, &data, &size) < 0 || data == nullptr) return;
    size -= size % kFrameBytes;
    if (size == 0) {
      pa_stream_cancel_write(stream);
      return;
    }
    const auto frames = static_cast<int>(size / kFrameBytes);
    const double musicNow = playback.chunks.empty() ? 0.0 : playback.chunks.newest().musicTo;
    const Fill filled = playback.fill(static_cast<int16_t*>(data), frames, playback.chunks.framesHanded(), musicNow);
    playback.chunks.keep(frames, filled.musicFrames, filled.musicFrom, filled.musicTo);
    pa_stream_write(stream, data, size, nullptr, 0, PA_SEEK_RELATIVE);
    bytes -= size;
  }
}

// On the loop's thread, with its lock held: each of the server's answers
// about the stream, the ones asked for and libpulse's own.
void PulsePlayback::onTiming(pa_stream* stream, void* self) {
  auto& playback = *static_cast<PulsePlayback*>(self);
  const pa_timing_info* told = pa_stream_get_timing_info(stream);
  if (told == nullptr || told->read_index_corrupt) return;
  const double frame = static_cast<double>(told->read_index) / kFrameBytes -
                       static_cast<double>(told->sink_usec) * playback.rate / 1e6;
  playback.played.tell(steadySecondsAt(told->timestamp), frame, told->playing != 0);
}

void PulsePlayback::onUnderflow(pa_stream*, void*) { ++underflows; }

int64_t PulsePlayback::underflowsTold() { return underflows.load(); }

bool PulsePlayback::connect() {
  context = pa_context_new(pa_threaded_mainloop_get_api(loop), kClientName);
  if (context == nullptr) return false;
  pa_context_set_state_callback(context, onContextState, this);
  if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
  return waitLocked(loop, [&] { return pa_context_get_state(context) == PA_CONTEXT_READY || failed; }) && !failed;
}

bool PulsePlayback::connectStream(const char* name) {
  const pa_sample_spec spec{PA_SAMPLE_S16LE, static_cast<uint32_t>(rate), kChannels};
  stream = pa_stream_new(context, "music", &spec, nullptr);
  if (stream == nullptr) return false;
  pa_stream_set_state_callback(stream, onStreamState, this);
  pa_stream_set_write_callback(stream, onWrite, this);
  pa_stream_set_latency_update_callback(stream, onTiming, this);
  pa_stream_set_underflow_callback(stream, onUnderflow, this);
  played.start(rate);
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<uint32_t>(-1);
  attributes.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kTargetLatencyUs, &spec));
  // It plays from the first frame on and never waits to fill up again: after
  // a dropout what was late is skipped, so the music keeps its time.
  attributes.prebuf = 0;
  attributes.minreq = static_cast<uint32_t>(-1);
  attributes.fragsize = static_cast<uint32_t>(-1);
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                                    PA_STREAM_ADJUST_LATENCY);
  if (pa_stream_connect_playback(stream, name, &attributes, flags, nullptr, nullptr) < 0) return false;
  return waitLocked(loop, [&] { return pa_stream_get_state(stream) == PA_STREAM_READY || failed; }) && !failed;
}

bool PulsePlayback::open(const char* name, int sampleRate) {
  rate = sampleRate;
  if (loop != nullptr) return false;
  loop = pa_threaded_mainloop_new();
  if (loop == nullptr) return false;
  if (pa_threaded_mainloop_start(loop) < 0) {
    pa_threaded_mainloop_free(loop);
    loop = nullptr;
    return false;
  }
  pa_threaded_mainloop_lock(loop);
  const bool up = connect() && connectStream(name);
  pa_threaded_mainloop_unlock(loop);
  return up;
}

void PulsePlayback::lock() { pa_threaded_mainloop_lock(loop); }

void PulsePlayback::unlock() { pa_threaded_mainloop_unlock(loop); }

void PulsePlayback::askWhereItStands(double now) {
  if (askedAt >= 0.0 && now - askedAt < kAskEverySeconds) return;
  askedAt = now;
  // Its answer comes to onTiming; none is asked while the server holds too
  // many questions.
  if (pa_operation* asking = pa_stream_update_timing_info(stream, nullptr, nullptr)) pa_operation_unref(asking);
}

double PulsePlayback::frameHeard() {
  if (failed) return lastFrameHeard;
  const double now = steadySeconds();
  askWhereItStands(now);
  pa_usec_t time = 0;
  if (played.told()) {
    lastFrameHeard = played.frameAt(now);
  } else if (pa_stream_get_time(stream, &time) >= 0) {
    lastFrameHeard = static_cast<double>(time) * rate / 1e6;
  }
  return lastFrameHeard;
}

double PulsePlayback::musicHeard() { return chunks.musicAt(frameHeard()); }

// The stream's end drops what the server holds of it: handed is heard.
bool PulsePlayback::handedPast(int64_t frame) { return playedPast(frame); }

bool PulsePlayback::playedPast(int64_t frame) { return failed || frameHeard() >= static_cast<double>(frame); }

void PulsePlayback::startMusic() { chunks.startMusic(); }

bool PulsePlayback::lost() { return failed; }

double PulsePlayback::latencySeconds() { return static_cast<double>(kTargetLatencyUs) / 1e6; }
