// The demo in time with what is heard, on a real sound server: a
// PulseAudio server of the benchmark's own with two null sinks, the demo
// (mode 1, its recorded stream, its music on the default sink "player")
// run in a child process as the player runs it, and beside it the baseline,
// a plain PulseAudio client playing the same decoded music with a 100 ms
// buffer on the sink "plain", its position the frames it wrote less the
// latency the server tells. What each sink plays is recorded from its
// monitor. One clock for everything, CLOCK_MONOTONIC: the demo's Clock
// readings after each frame, the plain client's writes, the recorders'
// reads, and a click played on each sink before and after the music at a
// time the server tells, which maps the recordings' frames to the moments
// the sinks played them.
//
//  - Lead: the demo's Clock (and the plain client's position) less the
//    music time the sink played at that moment, from 1.5 s of music on (the
//    Clock's first re-base on the music) to the end; median, 5th and 95th
//    percentile, in ms. Positive: the picture ahead of what is heard. Also
//    how late the decoded music's kicks come after the beats the recorded
//    stream is timed on, and the lead over those beats (the lead plus it).
//  - Dropouts: silence the sinks played within the music, per minute.
//  - Sink behind the clock: the ms the clock ran between the clicks less
//    the frames the sink played between them; a sink that skipped time
//    (PipeWire's graph on a busy machine) puts every lead out by as much.
//
// Each run is reported on its own: five on a quiet machine; the demo's
// process stopped for 0.4 s just after its device opened (while the part
// loads), 5 s after and 40 s after; beside `stress-ng --cpu` on twice the
// processors; the sound server stopped (SIGSTOP) for 0.2 s three times;
// one on PipeWire's PulseAudio server.
//
// Needs pulseaudio (or pipewire, pipewire-pulse, wireplumber) and stress-ng
// (Debian: pulseaudio pulseaudio-utils stress-ng). Build in a Release tree
// and run:
//   cmake --build build-rel --target AvSyncBench && build-rel/bench/AvSyncBench
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "app/Clock.h"
#include "app/SoundSystem.h"
#include "platform/fsound/Mp3Fixture.h"
#include "platform/sys/Timing.h"
#include "support/DefaultData.h"
#include "support/ModeApplication.h"
#include "support/PulseClick.h"
#include "support/PulseServer.h"

extern char** environ;

namespace {

constexpr int kRate = 44100;
constexpr double kDemoSeconds = 64.0;
constexpr double kFirstResyncSeconds = 1.5;
constexpr size_t kChunkFrames = 441;  // the recorders' and writers' 10 ms

int64_t nowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// A moment and a time of the music (s) there: a Clock reading, a position.
struct Reading {
  int64_t at;
  double music;
};

std::string musicPath() { return defaultDataPath("data/music/track.mp3"); }

// --- The demo, in the child process. ---

// The demo as the player runs it: its settings with music, the replay of
// its stream, the default output, the real clock, the frame loop's sleep;
// each frame's Clock reading after the frame goes to `logPath`.
// `stopAt`: the process is stopped for 0.4 s this many seconds after the
// device opened (none when negative).
int runDemo(const std::string& logPath, double stopAt) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ZD_NO_MESSAGE_BOXES", "1", 0);
  std::unique_ptr<ModeApplication> demo = ModeApplication::settingsFirst(1, "", true);
  soundSystem.init();
  soundSystem.initSetSoundDriver(1);  // the default output, the dialog's choice with music
  if (stopAt >= 0) {
    const std::string self = std::to_string(getpid());
    pulse::spawn({"sh", "-c", "sleep " + std::to_string(stopAt) + "; kill -STOP " + self + "; sleep 0.4; kill -CONT " + self},
                 "/dev/null");
  }
  Clock::setCounterSource(nullptr);
  Clock::reset();
  if (!demo->create(640, 480)) return 1;
  std::vector<Reading> readings;
  readings.reserve(static_cast<size_t>(kDemoSeconds * 500));
  while (application->isRunning() && Clock::peekTime() < kDemoSeconds) {
    application->pumpMessages();
    application->tick();
    readings.push_back({nowNs(), Clock::peekTime()});
    Sleep(2);
  }
  demo.reset();
  std::ofstream log(logPath);
  for (const Reading& r : readings) log << r.at << ' ' << r.music << '\n';
  return 0;
}

pid_t spawnSelf(const std::vector<std::string>& arguments) {
  std::vector<std::string> all = {"/proc/self/exe"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return child;
}

std::vector<Reading> readReadings(const std::string& path) {
  std::vector<Reading> readings;
  std::ifstream in(path);
  Reading r{};
  while (in >> r.at >> r.music) readings.push_back(r);
  return readings;
}

// --- Pulse clients on the benchmark's clock. ---

pa_simple* connect(const PulseServer& server, const std::string& sink, pa_stream_direction_t direction,
                   uint32_t targetBytes, const char* name) {
  pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
  pa_buffer_attr attributes{static_cast<uint32_t>(-1), static_cast<uint32_t>(-1), static_cast<uint32_t>(-1),
                            static_cast<uint32_t>(-1), static_cast<uint32_t>(-1)};
  if (direction == PA_STREAM_PLAYBACK) {
    attributes.tlength = targetBytes;
  } else {
    attributes.fragsize = targetBytes;
  }
  int error = 0;
  const std::string device = direction == PA_STREAM_RECORD ? sink + ".monitor" : sink;
  return pa_simple_new(server.address().c_str(), name, direction, device.c_str(), name, &spec, nullptr, &attributes,
                       &error);
}

// What a sink plays, from its monitor, until stopped.
class Recorder {
 public:
  Recorder(const PulseServer& server, const std::string& sink) {
    stream = connect(server, sink, PA_STREAM_RECORD, kChunkFrames * 4, "recorder");
    samples.reserve(static_cast<size_t>(kRate) * 2 * 240);
    if (stream != nullptr) thread = std::thread([this] { record(); });
  }
  ~Recorder() { stop(); }
  bool ok() const { return stream != nullptr; }
  void stop() {
    stopping = true;
    if (thread.joinable()) thread.join();
    if (stream != nullptr) pa_simple_free(stream);
    stream = nullptr;
  }
  std::vector<int16_t> samples;

 private:
  void record() {
    int16_t chunk[kChunkFrames * 2];
    int error = 0;
    while (!stopping && pa_simple_read(stream, chunk, sizeof(chunk), &error) >= 0) {
      samples.insert(samples.end(), chunk, chunk + kChunkFrames * 2);
    }
  }
  pa_simple* stream = nullptr;
  std::atomic<bool> stopping{false};
  std::thread thread;
};

// A click played on `sink`: the moment the sink plays it, as the server
// tells (support/PulseClick.h), in ns of CLOCK_MONOTONIC; -1 when untold.
int64_t playClick(const PulseServer& server, const std::string& sink) {
  const double at = pulse::playClick(server.address(), sink);
  return std::isnan(at) ? -1 : static_cast<int64_t>(std::llround(at * 1e9));
}

// The baseline: the decoded music written to `sink` in 10 ms pieces with a
// 100 ms buffer, its position after each write the frames written less the
// server's latency.
std::vector<Reading> playPlainly(const PulseServer& server, const std::string& sink, const std::vector<int16_t>& music,
                                 double seconds) {
  std::vector<Reading> readings;
  pa_simple* stream = connect(server, sink, PA_STREAM_PLAYBACK, kRate * 4 / 10, "plain");
  if (stream == nullptr) return readings;
  const auto frames = std::min(music.size() / 2, static_cast<size_t>(seconds * kRate));
  readings.reserve(frames / kChunkFrames + 1);
  int error = 0;
  for (size_t written = 0; written + kChunkFrames <= frames; written += kChunkFrames) {
    if (pa_simple_write(stream, music.data() + 2 * written, kChunkFrames * 4, &error) < 0) break;
    const pa_usec_t latency = pa_simple_get_latency(stream, &error);
    readings.push_back({nowNs(), static_cast<double>(written + kChunkFrames) / kRate - latency / 1e6});
  }
  pa_simple_drain(stream, &error);
  pa_simple_free(stream);
  return readings;
}

// --- What the recordings say. ---

bool silentAt(const std::vector<int16_t>& s, size_t frame) { return pulse::silentFrame(s, static_cast<int64_t>(frame)); }

// A recording's frames to the moments the sink played them, and to the music.
struct Heard {
  std::vector<int16_t> samples;
  size_t firstClick = 0, lastClick = 0;
  int64_t firstClickAt = 0, lastClickAt = 0;
  // Stretches of music between silences: first recorded frame, frames, and
  // where they start in the music.
  struct Stretch {
    size_t first, frames, music;
  };
  std::vector<Stretch> stretches;
  double silentSeconds = 0;
  int dropouts = 0;
  size_t musicFirst = 0, musicLast = 0;

  bool calibrated() const { return lastClick > firstClick; }
  // How far the sink fell behind the clock between the clicks: the frames
  // between them are placed on a line, so a sink that skipped time (as
  // PipeWire's graph does on a busy machine) puts every reading out.
  double behindTheClockMs() const {
    return pulse::behindTheClockMs(static_cast<double>(firstClickAt) / 1e9, static_cast<double>(lastClickAt) / 1e9,
                                   static_cast<int64_t>(firstClick), static_cast<int64_t>(lastClick));
  }
  double frameAt(int64_t at) const {
    return static_cast<double>(firstClick) + static_cast<double>(at - firstClickAt) *
                                                 static_cast<double>(lastClick - firstClick) /
                                                 static_cast<double>(lastClickAt - firstClickAt);
  }
  // The music time the sink played at `at`; negative in silence.
  double musicAt(int64_t at) const {
    const double frame = frameAt(at);
    for (const Stretch& s : stretches) {
      if (frame >= static_cast<double>(s.first) && frame < static_cast<double>(s.first + s.frames)) {
        return (static_cast<double>(s.music) + frame - static_cast<double>(s.first)) / kRate;
      }
    }
    return -1;
  }
};

Heard hear(std::vector<int16_t> samples, int64_t firstClickAt, int64_t lastClickAt, const std::vector<int16_t>& music) {
  Heard heard;
  heard.samples = std::move(samples);
  const std::vector<int64_t> clicks = pulse::clicksIn(heard.samples);
  if (clicks.size() < 2) return heard;
  heard.firstClick = static_cast<size_t>(clicks.front());
  heard.lastClick = static_cast<size_t>(clicks.back());
  heard.firstClickAt = firstClickAt;
  heard.lastClickAt = lastClickAt;
  // The music lies between the clicks; a gap of 1 ms or more of silence
  // within it is a dropout.
  size_t f = heard.firstClick + 1;
  while (f < heard.lastClick && silentAt(heard.samples, f)) ++f;
  heard.musicFirst = f;
  size_t last = heard.lastClick - 1;
  while (last > f && silentAt(heard.samples, last)) --last;
  heard.musicLast = last;
  size_t musicAt = 0;
  while (f <= last) {
    const size_t first = f;
    while (f <= last && !silentAt(heard.samples, f)) ++f;
    const size_t end = f;
    while (f <= last && silentAt(heard.samples, f)) ++f;
    if (f - end >= static_cast<size_t>(kRate / 1000) && f <= last) {
      ++heard.dropouts;
      heard.silentSeconds += static_cast<double>(f - end) / kRate;
    }
    if (end - first < 256) continue;
    const int64_t at = mp3fixture::placeInMusic(heard.samples, static_cast<int64_t>(first), music,
                                                static_cast<int64_t>(musicAt));
    if (at < 0) continue;
    heard.stretches.push_back({first, end - first, static_cast<size_t>(at)});
    musicAt = static_cast<size_t>(at) + (end - first);
  }
  return heard;
}

struct Leads {
  double median = 0, p5 = 0, p95 = 0;
  size_t count = 0;
};

Leads leadsOf(const std::vector<Reading>& readings, const Heard& heard) {
  std::vector<double> leads;
  for (const Reading& r : readings) {
    const double music = heard.musicAt(r.at);
    if (music < kFirstResyncSeconds) continue;
    leads.push_back((r.music - music) * 1000);
  }
  Leads out;
  out.count = leads.size();
  if (leads.empty()) return out;
  std::sort(leads.begin(), leads.end());
  const auto at = [&](double q) { return leads[static_cast<size_t>(q * static_cast<double>(leads.size() - 1))]; };
  out.median = at(0.5);
  out.p5 = at(0.05);
  out.p95 = at(0.95);
  return out;
}

double perMinute(double value, const Heard& heard) {
  const double minutes = static_cast<double>(heard.musicLast - heard.musicFirst) / kRate / 60;
  return minutes > 0 ? value / minutes : 0;
}

// How late the decoded music's beats come against the beats its recorded
// stream is timed on (96 a minute from 0 s): the median start of the kicks
// of bars 2 to 11 after their beat. A lead over what is heard is a lead over
// the stream's beats once this is added.
double musicDelaySeconds(const std::vector<int16_t>& music) {
  constexpr double kSecondsPerBeat = 60.0 / 96;
  const auto mono = [&](size_t f) { return (music[2 * f] + music[2 * f + 1]) / 65536.0; };
  std::vector<double> delays;
  for (int beat = 8; beat < 48; ++beat) {
    const auto from = static_cast<size_t>((beat * kSecondsPerBeat - 0.03) * kRate);
    const auto to = static_cast<size_t>((beat * kSecondsPerBeat + 0.06) * kRate);
    if (2 * to >= music.size()) break;
    double quiet = 0;
    const size_t quietEnd = from + static_cast<size_t>(0.015 * kRate);
    for (size_t f = from; f < quietEnd; ++f) quiet += std::fabs(mono(f + 1) - mono(f));
    quiet /= static_cast<double>(quietEnd - from);
    for (size_t f = from; f < to; ++f) {
      if (std::fabs(mono(f + 1) - mono(f)) > 8 * quiet + 0.006) {
        delays.push_back(static_cast<double>(f) / kRate - beat * kSecondsPerBeat);
        break;
      }
    }
  }
  if (delays.empty()) return 0;
  std::sort(delays.begin(), delays.end());
  return delays[delays.size() / 2];
}

// --- One run of the demo and the baseline side by side. ---

struct Outcome {
  Leads player, plain;
  double playerSilenceMsPerMinute = 0, plainSilenceMsPerMinute = 0;
  double playerDropoutsPerMinute = 0, plainDropoutsPerMinute = 0;
  double musicDelayMs = 0;
  double playerSinkBehindMs = 0, plainSinkBehindMs = 0;
  std::string error;
};

// What the run meets: the demo's process stopped `demoStopAt` s after its
// device opened (none when negative); `stress-ng --cpu` with this many
// workers beside (none: 0); the sound server stopped 0.2 s at each of
// `serverStopsAt` (s after the demo started).
struct Load {
  double demoStopAt = -1;
  int busyProcessors = 0;
  std::vector<double> serverStopsAt;
  PulseKind server = PulseKind::kMachines;
};

// Stops the server for 0.2 s at each moment, from a thread of its own.
std::thread stopTheServer(pid_t server, const std::vector<double>& moments) {
  return std::thread([server, moments] {
    double now = 0;
    for (double at : moments) {
      Sleep(static_cast<DWORD>((at - now) * 1000));
      kill(server, SIGSTOP);
      Sleep(200);
      kill(server, SIGCONT);
      now = at + 0.2;
    }
  });
}

Outcome runSideBySide(const std::vector<int16_t>& music, const Load& load) {
  Outcome out;
  PulseServer server({"player", "plain"}, load.server);
  if (!server.ready()) {
    out.error = server.whyNot();
    return out;
  }
  server.setDefaultSink("player");
  Recorder playerSink(server, "player"), plainSink(server, "plain");
  if (!playerSink.ok() || !plainSink.ok()) {
    out.error = "the recorders did not connect";
    return out;
  }
  const int64_t playerFirst = playClick(server, "player"), plainFirst = playClick(server, "plain");
  pid_t stress = -1;
  if (load.busyProcessors > 0) {
    stress = pulse::spawn({"stress-ng", "--cpu", std::to_string(load.busyProcessors), "--timeout", "200s"}, "/dev/null");
  }
  TempDir dir;
  const std::string log = dir.file("frames.txt");
  const pid_t demo = spawnSelf({"--demo-run", log, std::to_string(load.demoStopAt)});
  std::thread serverStops = stopTheServer(server.pid(), load.serverStopsAt);
  std::vector<Reading> plainReadings = playPlainly(server, "plain", music, kDemoSeconds);
  int status = 0;
  waitpid(demo, &status, 0);
  serverStops.join();
  if (stress > 0) {
    kill(stress, SIGTERM);
    waitpid(stress, nullptr, 0);
  }
  const int64_t playerLast = playClick(server, "player"), plainLast = playClick(server, "plain");
  Sleep(300);
  playerSink.stop();
  plainSink.stop();
  const Heard player = hear(std::move(playerSink.samples), playerFirst, playerLast, music);
  const Heard plain = hear(std::move(plainSink.samples), plainFirst, plainLast, music);
  if (!player.calibrated() || !plain.calibrated()) {
    out.error = "a click was not found in a recording";
    return out;
  }
  out.musicDelayMs = musicDelaySeconds(music) * 1000;
  out.player = leadsOf(readReadings(log), player);
  out.plain = leadsOf(plainReadings, plain);
  out.playerSilenceMsPerMinute = perMinute(player.silentSeconds * 1000, player);
  out.plainSilenceMsPerMinute = perMinute(plain.silentSeconds * 1000, plain);
  out.playerDropoutsPerMinute = perMinute(player.dropouts, player);
  out.plainDropoutsPerMinute = perMinute(plain.dropouts, plain);
  out.playerSinkBehindMs = player.behindTheClockMs();
  out.plainSinkBehindMs = plain.behindTheClockMs();
  return out;
}

void report(benchmark::State& state, const Outcome& out) {
  if (!out.error.empty()) {
    state.SkipWithError(out.error.c_str());
    return;
  }
  state.counters["musicDelayMs"] = out.musicDelayMs;
  state.counters["beatLeadMedianMs"] = out.player.median + out.musicDelayMs;
  state.counters["leadMedianMs"] = out.player.median;
  state.counters["leadP5Ms"] = out.player.p5;
  state.counters["leadP95Ms"] = out.player.p95;
  state.counters["plainLeadMedianMs"] = out.plain.median;
  state.counters["plainLeadP95Ms"] = out.plain.p95;
  state.counters["silenceMsPerMin"] = out.playerSilenceMsPerMinute;
  state.counters["plainSilenceMsPerMin"] = out.plainSilenceMsPerMinute;
  state.counters["dropoutsPerMin"] = out.playerDropoutsPerMinute;
  state.counters["plainDropoutsPerMin"] = out.plainDropoutsPerMinute;
  state.counters["readings"] = static_cast<double>(out.player.count);
  state.counters["sinkBehindMs"] = out.playerSinkBehindMs;
  state.counters["plainSinkBehindMs"] = out.plainSinkBehindMs;
}

// The music as the sound layer hands it to a 44.1 kHz stereo device:
// libmpg123's decode (gapless), through SDL's converter in the decoder's
// pieces of 16 KiB, which a file at 44.1 kHz stereo passes unchanged.
const std::vector<int16_t>& decodedMusic() {
  static const std::vector<int16_t> music = [] {
    const mp3fixture::Pcm pcm = mp3fixture::decodeReference(musicPath());
    std::vector<int16_t> out;
    SDL_AudioStream* converter = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(pcm.channels),
                                                    static_cast<int>(pcm.rate), AUDIO_S16SYS, 2, kRate);
    if (converter == nullptr) return out;
    const size_t piece = 16384 / sizeof(int16_t);
    for (size_t at = 0; at < pcm.samples.size(); at += piece) {
      const size_t n = std::min(piece, pcm.samples.size() - at);
      SDL_AudioStreamPut(converter, pcm.samples.data() + at, static_cast<int>(n * sizeof(int16_t)));
    }
    SDL_AudioStreamFlush(converter);
    out.resize(static_cast<size_t>(SDL_AudioStreamAvailable(converter)) / sizeof(int16_t));
    SDL_AudioStreamGet(converter, out.data(), static_cast<int>(out.size() * sizeof(int16_t)));
    SDL_FreeAudioStream(converter);
    return out;
  }();
  return music;
}

void runWith(benchmark::State& state, const Load& load) {
  for (auto _ : state) report(state, runSideBySide(decodedMusic(), load));
}

int twiceTheProcessors() { return 2 * static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN))); }

void DemoOnAQuietMachine(benchmark::State& state) { runWith(state, Load{}); }
void DemoStoppedJustAfterItsDeviceOpened(benchmark::State& state) { runWith(state, Load{0.3, 0, {}}); }
void DemoStopped5sAfterItsDeviceOpened(benchmark::State& state) { runWith(state, Load{5.0, 0, {}}); }
void DemoStopped40sAfterItsDeviceOpened(benchmark::State& state) { runWith(state, Load{40.0, 0, {}}); }
void DemoBesideTwiceTheProcessorsBusy(benchmark::State& state) { runWith(state, Load{-1, twiceTheProcessors(), {}}); }
void DemoWithTheServerStoppedThreeTimes(benchmark::State& state) { runWith(state, Load{-1, 0, {12.0, 27.0, 45.0}}); }
// PipeWire's PulseAudio server (pipewire-pulse), where it is installed; the
// row says why not where it is not.
void DemoOnPipeWire(benchmark::State& state) { runWith(state, Load{-1, 0, {}, PulseKind::kPipeWire}); }
// Every run reported on its own: each keeps its own offset from start to end.
BENCHMARK(DemoOnAQuietMachine)->Iterations(1)->Repetitions(5)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(DemoStoppedJustAfterItsDeviceOpened)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(DemoStopped5sAfterItsDeviceOpened)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(DemoStopped40sAfterItsDeviceOpened)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(DemoBesideTwiceTheProcessorsBusy)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(DemoWithTheServerStoppedThreeTimes)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(DemoOnPipeWire)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--demo-run") return runDemo(argv[2], std::atof(argv[3]));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
