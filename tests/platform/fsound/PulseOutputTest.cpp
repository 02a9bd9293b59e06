// The sound layer on a real sound server: a PulseAudio server of the test's
// own with null sinks, played through libpulse, what the sinks play
// read back from their monitors. The default music reaches the default
// sink as decoded, where the machine let it play on; a pause, a resume, a
// close and a stop heard before the process ends ramp the music instead of
// cutting it; every loss of the server and every return is told. No verdict
// on timing: a busy machine may drop out, and what is
// checked holds around the dropouts.
#include <gtest/gtest.h>
#include <pulse/pulseaudio.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/fsound/FSound.h"
#include "platform/fsound/FSoundTestSeam.h"
#include "platform/fsound/Mp3Fixture.h"
#include "platform/sys/Console.h"
#include "platform/sys/Timing.h"
#include "support/DefaultData.h"
#include "support/PulseClick.h"
#include "support/PulseServer.h"
#include "support/TempDir.h"
#include "support/TimeLimit.h"

namespace {

constexpr unsigned int kMusicMode = FSOUND_NORMAL | FSOUND_LOADMEMORY | FSOUND_MPEGACCURATE;
constexpr int64_t kRate = 44100;
// Frames of silence that are a gap in what a sink played, not the music's.
constexpr int64_t kGapFrames = 32;

const std::string& defaultMusicPath() {
  static const std::string path = defaultDataPath("data/music/track.mp3");
  return path;
}

// The default music decoded, once for the test run.
const mp3fixture::Pcm& decodedMusic() {
  static const mp3fixture::Pcm music = mp3fixture::decodeReference(defaultMusicPath());
  return music;
}

// The stretches of a recording between its gaps: where each starts, in frames.
struct Stretch {
  int64_t first;
  int64_t frames;
};

std::vector<Stretch> stretchesOf(const std::vector<int16_t>& samples) {
  std::vector<Stretch> stretches;
  const auto frames = static_cast<int64_t>(samples.size() / 2);
  int64_t f = 0;
  while (f < frames) {
    while (f < frames && pulse::silentFrame(samples, f)) ++f;
    const int64_t first = f;
    int64_t quiet = 0;
    while (f < frames && quiet < kGapFrames) {
      quiet = pulse::silentFrame(samples, f) ? quiet + 1 : 0;
      ++f;
    }
    if (f > first) stretches.push_back({first, f - first - quiet});
  }
  return stretches;
}

// The largest step from one frame to the next in [from, to).
int largestStep(const std::vector<int16_t>& samples, int64_t from, int64_t to) {
  int largest = 0;
  from = std::max<int64_t>(from, 1);
  to = std::min<int64_t>(to, static_cast<int64_t>(samples.size() / 2));
  for (int64_t f = from; f < to; ++f) {
    for (int c = 0; c < 2; ++c) {
      largest = std::max(largest, std::abs(samples[static_cast<size_t>(2 * f + c)] -
                                           samples[static_cast<size_t>(2 * (f - 1) + c)]));
    }
  }
  return largest;
}

class PulseOutput : public ::testing::Test {
 protected:
  void TearDown() override {
    if (stream != nullptr) FSOUND_Stream_Close(stream);
    FSOUND_Close();
  }

  // The default output of the driver list, and the default music on it.
  void startMusic() {
    ASSERT_TRUE(FSOUND_SetOutput(FSOUND_OUTPUT_DSOUND));
    ASSERT_GE(FSOUND_GetNumDrivers(), 2) << "the default output and the server's sinks";
    ASSERT_STREQ(FSOUND_GetDriverName(0), kDefaultOutputName);
    ASSERT_TRUE(FSOUND_SetDriver(0));
    ASSERT_TRUE(FSOUND_Init(44100, 32, 0)) << FSOUND_GetError();
    mp3 = mp3fixture::readBytes(defaultMusicPath());
    stream = FSOUND_Stream_OpenFile(mp3.data(), kMusicMode, static_cast<int>(mp3.size()));
    ASSERT_NE(stream, nullptr) << FSOUND_GetError();
    ASSERT_EQ(FSOUND_Stream_PlayEx(FSOUND_FREE, stream, nullptr, 1), 0);
    ASSERT_TRUE(FSOUND_SetPaused(0, 0));
  }

  // Waits until the music heard reaches `ms`.
  void playUntil(int ms) {
    TimeLimit limit(30);
    ASSERT_TRUE(waitUntil(limit, "the music " + std::to_string(ms) + " ms on",
                          [&] { return FSOUND_Stream_GetTime(stream) >= ms; }));
  }

  // The position read beside the frame a sink's monitor records (the test
  // that uses it).
  void expectThePositionIsWhatTheSinkPlays(PulseKind kind, double boundMs);
  [[noreturn]] void readPositionsBesideTheMonitor(const char* out);
  int playBesideTheMonitor(const std::string& out, const std::string& output);
  static void expectLeadsWithin(const std::string& readings, double boundMs);

  std::vector<char> mp3;
  FSOUND_STREAM* stream = nullptr;
};

TEST_F(PulseOutput, TheMusicReachesTheDefaultSinkAsDecoded) {
  PulseServer server({"first", "chosen"});
  if (!server.ready()) GTEST_SKIP() << server.whyNot();
  ASSERT_TRUE(server.setDefaultSink("chosen"));
  SinkRecording chosen(server, "chosen"), first(server, "first");
  ASSERT_TRUE(chosen.started() && first.started());
  startMusic();
  playUntil(3000);
  FSOUND_Stream_Close(stream);
  stream = nullptr;
  FSOUND_Close();
  const std::vector<int16_t> played = chosen.stop();
  const std::vector<int16_t> elsewhere = first.stop();

  EXPECT_TRUE(std::all_of(elsewhere.begin(), elsewhere.end(), [](int16_t s) { return s == 0; }))
      << "the first sink, not the default, played something";
  const mp3fixture::Pcm& music = decodedMusic();
  ASSERT_EQ(music.rate, kRate);
  // Each stretch between dropouts is the decoded music, sample for sample,
  // but for its last frames, which a close ramps down.
  const int64_t ramp = kRate / 100;
  int64_t exact = 0;
  for (const Stretch& stretch : stretchesOf(played)) {
    if (stretch.frames < 2 * ramp) continue;
    const int64_t at = mp3fixture::placeInMusic(played, stretch.first, music.samples);
    ASSERT_GE(at, 0) << "a stretch of " << stretch.frames << " frames at " << stretch.first << " is no music";
    const int64_t compared = stretch.frames - ramp;
    ASSERT_LE(at + compared, music.frames()) << "a stretch at " << stretch.first << " runs past the music";
    EXPECT_TRUE(std::equal(played.begin() + 2 * stretch.first, played.begin() + 2 * (stretch.first + compared),
                           music.samples.begin() + 2 * at))
        << "the stretch at " << stretch.first << " differs from the music " << at << " frames in";
    exact += compared;
  }
  EXPECT_GE(exact, 2 * kRate) << "frames of the music played unchanged";
}

// The edges where the music goes and comes back in what a sink played.
// Each must ramp over a few milliseconds, so its largest step there is no
// larger than the music's own about that place (a cut is a step of up to
// the music's whole swing). The edges of the ramps are those where the
// sink played the music changed; a dropout's edges play it unchanged and
// are left alone.
struct Ramps {
  int down = 0;
  int up = 0;
};

Ramps expectRamped(const std::vector<int16_t>& played) {
  const mp3fixture::Pcm& music = decodedMusic();
  const int64_t edge = kRate / 200, around = kRate / 20, probe = 64;
  Ramps ramps;
  for (const Stretch& s : stretchesOf(played)) {
    if (s.frames < 4 * probe) continue;
    // Placed by its middle, which no ramp touches.
    const int64_t at = mp3fixture::placeInMusic(played, s.first + s.frames / 2, music.samples);
    if (at < 0) continue;
    const int64_t start = at - s.frames / 2;
    const auto unchanged = [&](int64_t from) {
      return std::equal(played.begin() + 2 * from, played.begin() + 2 * (from + probe),
                        music.samples.begin() + 2 * (start + from - s.first));
    };
    const int64_t end = s.first + s.frames;
    if (!unchanged(end - probe)) {
      ++ramps.down;
      const int64_t musicEnd = start + s.frames;
      EXPECT_LE(largestStep(played, end - edge, end + edge),
                largestStep(music.samples, musicEnd - around, musicEnd + around) + 100)
          << "the ramp down ending at " << end;
    }
    if (start >= 0 && !unchanged(s.first)) {
      ++ramps.up;
      EXPECT_LE(largestStep(played, s.first - edge, s.first + edge),
                largestStep(music.samples, start - around, start + around) + 100)
          << "the ramp up starting at " << s.first;
    }
  }
  return ramps;
}

// A ramp that a dropout took (the server ran dry just then, and skipped
// what came too late for it) is the machine's doing, not the layer's: a run
// whose ramps are not all there while the server told of a dropout is run
// again, up to this many runs.
constexpr int kRampRuns = 3;

std::string dropoutInEveryRun(bool droppedOut) {
  return droppedOut ? " (the server told of a dropout in each of " + std::to_string(kRampRuns) + " runs)" : "";
}

TEST_F(PulseOutput, APauseAResumeAndACloseRampTheMusic) {
  for (int run = 1;; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    PulseServer server({"out"});
    if (!server.ready()) GTEST_SKIP() << server.whyNot();
    SinkRecording out(server, "out");
    ASSERT_TRUE(out.started());
    const int64_t dropouts = fsoundDropoutsTold();
    startMusic();
    playUntil(1500);
    ASSERT_TRUE(FSOUND_SetPaused(0, 1));
    Sleep(400);
    ASSERT_TRUE(FSOUND_SetPaused(0, 0));
    playUntil(2500);
    FSOUND_Close();
    stream = nullptr;
    const Ramps ramps = expectRamped(out.stop());
    const bool allThere = ramps.down == 2 && ramps.up == 1;
    const bool droppedOut = fsoundDropoutsTold() > dropouts;
    if (!allThere && droppedOut && run < kRampRuns) continue;
    EXPECT_EQ(ramps.down, 2) << "the pause's and the close's" << dropoutInEveryRun(droppedOut);
    EXPECT_EQ(ramps.up, 1) << "the resume's" << dropoutInEveryRun(droppedOut);
    return;
  }
}

// A process that ends at once stops its music and waits until that has
// been heard: the sink plays the ramp, not a cut. Both ends: a stop signal's
// (a stop, then the wait) and the end of a run (the layer closed for the
// process's end, which leaves SDL's device open but not the server's
// stream). The process is this test run again with kStoppingProcess set to
// the end it takes; it ends with kDroppedOut when the server told of a
// dropout from the stop on.
constexpr const char* kStoppingProcess = "ZD_TEST_STOPPING_PROCESS";
constexpr int kDroppedOut = 3;

TEST_F(PulseOutput, AStopHeardBeforeTheProcessEndsRampsTheMusic) {
  if (const char* end = std::getenv(kStoppingProcess)) {
    startMusic();
    playUntil(1500);
    const int64_t dropouts = fsoundDropoutsTold();
    if (std::string(end) == "signal") {
      FSOUND_Stream_Stop(stream);
      fsoundWaitUntilHeard();
    } else {
      fsoundCloseAtProcessEnd();
    }
    if (::testing::Test::HasFailure()) _exit(1);
    _exit(fsoundDropoutsTold() > dropouts ? kDroppedOut : 0);
  }
  for (const char* end : {"signal", "run"}) {
    for (int run = 1;; ++run) {
      SCOPED_TRACE(std::string(end) + ", run " + std::to_string(run));
      PulseServer server({"out"});
      if (!server.ready()) GTEST_SKIP() << server.whyNot();
      SinkRecording out(server, "out");
      ASSERT_TRUE(out.started());
      TempDir dir;
      pid_t child = -1;
      {
        const EnvironmentScope stopping(kStoppingProcess, end);
        child = pulse::spawn(
            {"/proc/self/exe", "--gtest_filter=PulseOutput.AStopHeardBeforeTheProcessEndsRampsTheMusic"},
            dir.file("output.txt"));
      }
      ASSERT_GT(child, 0);
      int status = -1;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == kDroppedOut))
          << "the playing process failed";
      const Ramps ramps = expectRamped(out.stop());
      const bool droppedOut = WEXITSTATUS(status) == kDroppedOut;
      if (ramps.down != 1 && droppedOut && run < kRampRuns) continue;
      EXPECT_EQ(ramps.down, 1) << "the stop's" << dropoutInEveryRun(droppedOut);
      break;
    }
  }
}

constexpr const char* kLost = "the audio device was lost: playing on without music";
constexpr const char* kBack = "the audio device is back";

// The console's lines while it lives; the sound layer's worker writes them.
class ConsoleLines {
 public:
  ConsoleLines() {
    sysForgetConsoleLines();
    sysSetConsoleSink(
        [this](const std::string& line) {
          std::lock_guard<std::mutex> hold(lock);
          lines.push_back(line);
        },
        false);
  }
  ~ConsoleLines() { sysSetConsoleSink(nullptr); }
  ConsoleLines(const ConsoleLines&) = delete;
  ConsoleLines& operator=(const ConsoleLines&) = delete;

  int64_t count(const std::string& line) {
    std::lock_guard<std::mutex> hold(lock);
    return std::count(lines.begin(), lines.end(), line);
  }
  std::string all() {
    std::lock_guard<std::mutex> hold(lock);
    return ::testing::PrintToString(lines);
  }
  // Waits until `line` has been written `times` times, reading the position
  // meanwhile as the frame loop does (though the layer does not need it).
  ::testing::AssertionResult waitFor(const std::string& line, int64_t times, FSOUND_STREAM* stream) {
    TimeLimit limit(30);
    if (waitUntil(limit, line, [&] {
          FSOUND_Stream_GetTime(stream);
          return count(line) >= times;
        })) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "lines: " << all();
  }

 private:
  std::mutex lock;
  std::vector<std::string> lines;
};

// The position with the moments just before and after it was read.
struct TimedPosition {
  double before;
  int ms;
  double after;
};

TimedPosition readPosition(FSOUND_STREAM* stream) {
  TimedPosition reading{pulse::steadySeconds(), 0, 0.0};
  reading.ms = FSOUND_Stream_GetTime(stream);
  reading.after = pulse::steadySeconds();
  return reading;
}

// With the server gone the loss is told at once, without the position being
// read, and the music's position runs on at the wall clock's pace.
TEST_F(PulseOutput, TheServersLossIsToldAndTheMusicTimeRunsOnWithTheWallClock) {
  PulseServer server({"out"});
  if (!server.ready()) GTEST_SKIP() << server.whyNot();
  ConsoleLines lines;
  startMusic();
  playUntil(500);
  server.kill();
  TimeLimit limit(30);
  ASSERT_TRUE(waitUntil(limit, "the loss told", [&] { return lines.count(kLost) == 1; })) << lines.all();
  const TimedPosition first = readPosition(stream);
  Sleep(500);
  const TimedPosition second = readPosition(stream);
  const double ran = second.ms - first.ms;
  EXPECT_GE(ran, (second.before - first.after) * 1000 - 1) << "the music's position ran slow";
  EXPECT_LE(ran, (second.after - first.before) * 1000 + 1) << "the music's position ran fast";
  EXPECT_EQ(lines.count(kLost), 1) << lines.all();
}

// Each loss and each return is a change of state: a second one in the same
// show is told again.
TEST_F(PulseOutput, ASecondLossAndReturnAreToldAgain) {
  ConsoleLines lines;
  {
    PulseServer first({"out"});
    if (!first.ready()) GTEST_SKIP() << first.whyNot();
    startMusic();
    playUntil(300);
    first.kill();
    ASSERT_TRUE(lines.waitFor(kLost, 1, stream));
  }
  {
    PulseServer second({"out"});
    ASSERT_TRUE(second.ready()) << second.whyNot();
    ASSERT_TRUE(lines.waitFor(kBack, 1, stream));
    second.kill();
    ASSERT_TRUE(lines.waitFor(kLost, 2, stream));
  }
  PulseServer third({"out"});
  ASSERT_TRUE(third.ready()) << third.whyNot();
  ASSERT_TRUE(lines.waitFor(kBack, 2, stream));
  EXPECT_EQ(lines.count(kLost), 2) << lines.all();
  EXPECT_EQ(lines.count(kBack), 2) << lines.all();
}

// The server started again: the device is tried again off the caller's
// thread, and once it opens the music plays on there from where it stood,
// told once.
TEST_F(PulseOutput, WhenTheServerComesBackTheMusicPlaysOnThere) {
  ConsoleLines lines;
  {
    PulseServer lost({"out"});
    if (!lost.ready()) GTEST_SKIP() << lost.whyNot();
    startMusic();
    playUntil(500);
    lost.kill();
    playUntil(FSOUND_Stream_GetTime(stream) + 300);
  }
  PulseServer back({"out"});
  ASSERT_TRUE(back.ready()) << back.whyNot();
  SinkRecording out(back, "out");
  ASSERT_TRUE(out.started());
  ASSERT_TRUE(lines.waitFor(kBack, 1, stream));
  const int resumedAt = FSOUND_Stream_GetTime(stream);
  playUntil(resumedAt + 1500);
  FSOUND_Close();
  stream = nullptr;
  EXPECT_EQ(lines.count(kBack), 1) << lines.all();
  // What the sink played is the music from about where it stood (in
  // stretches, where the machine was busy enough for a dropout: one in CI
  // left 0.47 s unbroken of the 1.5 s). A dropout skips what came late, so
  // the music keeps its time from the first sound on.
  const std::vector<int16_t> played = out.stop();
  const mp3fixture::Pcm& music = decodedMusic();
  const std::vector<Stretch> stretches = stretchesOf(played);
  const auto longest = std::max_element(stretches.begin(), stretches.end(),
                                        [](const Stretch& a, const Stretch& b) { return a.frames < b.frames; });
  ASSERT_NE(longest, stretches.end()) << "the sink played nothing";
  int64_t playedFrames = 0;
  for (const Stretch& stretch : stretches) playedFrames += stretch.frames;
  EXPECT_GE(playedFrames, kRate / 2) << "frames of music played";
  const int64_t at = mp3fixture::placeInMusic(played, longest->first + longest->frames / 2, music.samples);
  ASSERT_GE(at, 0) << "what the sink played is no music";
  const int64_t sinceFirstSound = longest->first - stretches.front().first;
  const double playedFrom = static_cast<double>(at - longest->frames / 2 - sinceFirstSound) / kRate * 1000;
  EXPECT_NEAR(playedFrom, resumedAt, 1000) << "the music played on from elsewhere";
}

}  // namespace

namespace {

// Every processor kept busy while it lives: one spinning child each, at
// the lowest priority. (At the normal one the sound server itself, which
// has no real-time priority here, is kept from its timer for tens of
// milliseconds, and the times it tells of two streams then part by as much.)
class CpuHog {
 public:
  CpuHog() {
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    for (long i = 0; i < std::max(1L, processors); ++i) {
      const pid_t child = fork();
      if (child == 0) {
        if (nice(19) < 0) _exit(1);
        for (volatile uint64_t spin = 0;; spin = spin + 1) {
        }
      }
      if (child > 0) children.push_back(child);
    }
  }
  ~CpuHog() {
    for (pid_t child : children) kill(child, SIGKILL);
    for (pid_t child : children) waitpid(child, nullptr, 0);
  }
  CpuHog(const CpuHog&) = delete;
  CpuHog& operator=(const CpuHog&) = delete;

 private:
  std::vector<pid_t> children;
};

// What a sink plays, recorded from its monitor on a stream of its own.
//
// Its frames are tied to the clock by a click (support/PulseClick.h), not
// by the recording stream's own time: on PulseAudio 16 the monitor latency
// the server tells it steps between two values 4.8 ms apart as the null
// sink renders (its recorded frames stay in place, and a playback stream's
// time holds within 0.5 ms of the clock), and interpolated between the
// server's updates it ran up to 0.25 % fast or slow for seconds.
class MonitorRecording {
 public:
  // On the server PULSE_SERVER names.
  MonitorRecording() {
    samples.reserve(static_cast<size_t>(kRate) * 2 * 30);
    loop = pa_threaded_mainloop_new();
    pa_threaded_mainloop_start(loop);
    pa_threaded_mainloop_lock(loop);
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), "monitor");
    pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
    waitLocked([&] { return pa_context_get_state(context) == PA_CONTEXT_READY; });
    stream = pa_stream_new(context, "monitor", &kSpec, nullptr);
    pa_stream_set_read_callback(stream, onRead, this);
    pa_buffer_attr attributes{static_cast<uint32_t>(-1), static_cast<uint32_t>(-1), static_cast<uint32_t>(-1),
                              static_cast<uint32_t>(-1), static_cast<uint32_t>(kRate / 100 * 4)};
    pa_stream_connect_record(stream, "out.monitor", &attributes, PA_STREAM_ADJUST_LATENCY);
    ready = waitLocked([&] { return pa_stream_get_state(stream) == PA_STREAM_READY; });
    pa_threaded_mainloop_unlock(loop);
  }
  ~MonitorRecording() { stop(); }
  MonitorRecording(const MonitorRecording&) = delete;
  MonitorRecording& operator=(const MonitorRecording&) = delete;

  bool started() const { return ready; }

  std::vector<int16_t> stop() {
    if (loop == nullptr) return samples;
    pa_threaded_mainloop_stop(loop);
    if (stream != nullptr) {
      pa_stream_disconnect(stream);
      pa_stream_unref(stream);
    }
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_threaded_mainloop_free(loop);
    loop = nullptr;
    return samples;
  }

 private:
  template <typename Done>
  bool waitLocked(Done done) {
    return pulse::waitWithTheLoop(loop, done);
  }
  static constexpr pa_sample_spec kSpec{PA_SAMPLE_S16LE, static_cast<uint32_t>(kRate), 2};

  // A hole in what the server recorded is silence.
  static void onRead(pa_stream* stream, size_t, void* self) {
    auto& recording = *static_cast<MonitorRecording*>(self);
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_peek(stream, &data, &bytes) >= 0 && bytes > 0) {
      const auto* from = static_cast<const int16_t*>(data);
      const size_t count = bytes / sizeof(int16_t);
      if (from != nullptr) {
        recording.samples.insert(recording.samples.end(), from, from + count);
      } else {
        recording.samples.insert(recording.samples.end(), count, 0);
      }
      pa_stream_drop(stream);
    }
  }

  pa_threaded_mainloop* loop = nullptr;
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  bool ready = false;
  std::vector<int16_t> samples;
};

constexpr int64_t kProbe = 256;

// Where kProbe frames of a recording from `first` stand in the music, searched
// from `from` for a second: the place they differ least, if they differ by
// a hundredth of their energy at most (PipeWire's sink converts what it
// plays to floating point and back, so a recording of it is not exact); -1
// when nowhere.
int64_t closestInMusic(const std::vector<int16_t>& recorded, int64_t first, const std::vector<int16_t>& music,
                       int64_t from) {
  const auto samples = [](const std::vector<int16_t>& v) { return static_cast<int64_t>(v.size()); };
  if (2 * (first + kProbe) > samples(recorded)) return -1;
  double energy = 0;
  for (int64_t i = 2 * first; i < 2 * (first + kProbe); ++i) energy += double(recorded[size_t(i)]) * recorded[size_t(i)];
  int64_t best = -1;
  double bestError = energy / 100;
  for (int64_t at = from; at < from + kRate && 2 * (at + kProbe) <= samples(music); ++at) {
    double error = 0;
    for (int64_t i = 0; i < 2 * kProbe && error < bestError; ++i) {
      const double d = double(recorded[size_t(2 * first + i)]) - music[size_t(2 * at + i)];
      error += d * d;
    }
    if (error < bestError) {
      bestError = error;
      best = at;
    }
  }
  return best;
}

// Whether the kProbe frames from `first` hold a dropout's edge: 16 silent
// frames in a row (the music itself never has so many).
bool dropoutWithin(const std::vector<int16_t>& recorded, int64_t first) {
  int64_t silent = 0;
  for (int64_t f = first; f < first + kProbe && 2 * f + 1 < static_cast<int64_t>(recorded.size()); ++f) {
    silent = pulse::silentFrame(recorded, f) ? silent + 1 : 0;
    if (silent >= 16) return true;
  }
  return false;
}

// The process that plays: this test run again with this set to the file
// it writes (a reading the machine took apart, its two reads more than 2 ms
// apart, is dropped).
constexpr const char* kPlayingProcess = "ZD_TEST_POSITION_PROCESS";
// The place in the music of a reading that fell in a dropout, or on its
// edge, which the sink played as silence.
constexpr int64_t kInADropout = -2;
constexpr int kReadings = 40;
// The playing process's exit status when the sink fell more than kPaceMs
// behind the clock (or ahead of it) between the clicks, and the runs made.
constexpr int kUnpaced = 3;
constexpr double kPaceMs = 5.0;
constexpr int kRuns = 5;

}  // namespace

// The playing process's side: the readings, then the music stopped and a
// second click. It writes "playing", then the ms the sink fell behind the
// clock between the clicks and each reading as its position and its place
// in the music; or it ends with kUnpaced when the sink kept no pace (or
// skipped a click).
void PulseOutput::readPositionsBesideTheMonitor(const char* out) {
  FILE* lines = std::fopen(out, "w");
  MonitorRecording monitor;
  const double firstClickAt = pulse::playClick("", "out");
  startMusic();
  std::fprintf(lines, "playing\n");
  std::fflush(lines);
  playUntil(1500);
  std::vector<std::pair<int, double>> readings;
  for (int r = 0; r < kReadings; ++r) {
    Sleep(100);
    const int before = FSOUND_Stream_GetTime(stream);
    const double at = pulse::steadySeconds();
    const int after = FSOUND_Stream_GetTime(stream);
    if (after - before <= 2) readings.emplace_back((before + after) / 2, at);
  }
  // The stop's ramp is heard well after the last reading's frame.
  Sleep(200);
  FSOUND_Stream_Stop(stream);
  fsoundWaitUntilHeard();
  Sleep(100);
  const double lastClickAt = pulse::playClick("", "out");
  Sleep(300);
  const std::vector<int16_t> recorded = monitor.stop();
  const std::vector<int64_t> clicks = pulse::clicksIn(recorded);
  char why[100];
  const auto endWith = [&](int status) {
    std::fprintf(lines, "%s\n", why);
    std::fclose(lines);
    _exit(status);
  };
  if (std::isnan(firstClickAt) || std::isnan(lastClickAt)) {
    std::snprintf(why, sizeof why, "a click was not told played");
    endWith(2);
  }
  if (clicks.size() != 2) {
    std::snprintf(why, sizeof why, "the sink played %zu of the 2 clicks", clicks.size());
    endWith(kUnpaced);
  }
  const double behindMs = pulse::behindTheClockMs(firstClickAt, lastClickAt, clicks[0], clicks[1]);
  if (std::fabs(behindMs) > kPaceMs) {
    std::snprintf(why, sizeof why, "the sink fell %.1f ms behind the clock in %.1f s", behindMs,
                  lastClickAt - firstClickAt);
    endWith(kUnpaced);
  }
  std::fprintf(lines, "%.2f\n", behindMs);
  const mp3fixture::Pcm& music = decodedMusic();
  for (const auto& [position, at] : readings) {
    const int64_t frame = clicks.front() + std::llround((at - firstClickAt) * kRate);
    const int64_t from = std::max<int64_t>(0, position * kRate / 1000 - kRate / 2);
    int64_t inMusic = closestInMusic(recorded, frame, music.samples, from);
    if (inMusic < 0 && dropoutWithin(recorded, frame)) inMusic = kInADropout;
    std::fprintf(lines, "%d %lld\n", position, static_cast<long long>(inMusic));
  }
  std::fclose(lines);
  _exit(0);
}

// What the layer says is heard against what the sink's monitor recorded at
// the same moment, both as the server counts them: the position read, and
// the frame the sink played then (counted in the recording from the click,
// whose moment the server told), placed in the decoded music.
// Beside a CPU hog on every processor, and with the playing process stopped
// for 0.2 s in its first second (a dropout early in the show, which froze
// the old timeline's figure).
// The recording is tied to the clock only while the sink keeps the clock's
// pace, which a second click at the end tells. PipeWire's graph (0.3.65)
// beside the hogs skips whole cycles (support/PulseServer.h): its sink
// then plays and records less than the clock ran, and the layer, which
// follows what the sink played, read 25-90 ms "behind" a clock the sink no
// longer kept. (PulseAudio's null sink renders what it fell behind on:
// within 4.3 ms in most runs, 5-16 ms out in 3 of some 40.) A run the sink
// did not keep pace in is run again; when none of kRuns was, the test is
// skipped on PipeWire and fails on PulseAudio.
void PulseOutput::expectThePositionIsWhatTheSinkPlays(PulseKind kind, double boundMs) {
  if (const char* out = std::getenv(kPlayingProcess)) readPositionsBesideTheMonitor(out);
  PulseServer server({"out"}, kind);
  if (!server.ready()) GTEST_SKIP() << server.whyNot();
  TempDir dir;
  const std::string out = dir.file("readings.txt");
  const CpuHog hog;
  std::string unpaced;
  for (int run = 0; run < kRuns; ++run) {
    const int status = playBesideTheMonitor(out, dir.file("output.txt"));
    const std::string written = pulse::fileText(out);
    if (status == kUnpaced) {
      unpaced += written.substr(written.find('\n') + 1);
      continue;
    }
    ASSERT_EQ(status, 0) << written << pulse::fileText(dir.file("output.txt"));
    if (!unpaced.empty()) std::printf("run again after: %s", unpaced.c_str());
    expectLeadsWithin(written, boundMs);
    return;
  }
  const std::string noPace = "the sink kept no steady pace in " + std::to_string(kRuns) + " runs:\n" + unpaced;
  ASSERT_TRUE(server.isPipeWire()) << noPace;
  GTEST_SKIP() << noPace;
}

// One run of the playing process, stopped for 0.2 s in its first second:
// its exit status.
int PulseOutput::playBesideTheMonitor(const std::string& out, const std::string& output) {
  pid_t child = -1;
  {
    const EnvironmentScope playing(kPlayingProcess, out);
    const std::string self = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    child = pulse::spawn({"/proc/self/exe", "--gtest_filter=PulseOutput." + self}, output);
  }
  if (child <= 0) return -1;
  TimeLimit limit(60);
  if (waitUntil(limit, "the music playing", [&] { return pulse::fileText(out).find("playing") == 0; })) {
    Sleep(300);
    kill(child, SIGSTOP);
    Sleep(200);
    kill(child, SIGCONT);
  }
  int status = -1;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void PulseOutput::expectLeadsWithin(const std::string& readings, double boundMs) {
  std::istringstream in(readings);
  std::string word;
  double behindMs = 0;
  in >> word >> behindMs;
  std::vector<double> leads;
  int position = 0;
  long long at = 0;
  // A few readings whose probe is neither music nor a dropout's edge are let
  // pass: one in a run of 40 was, once in some 50 runs, the readings around
  // it within 1 ms.
  int noMusic = 0;
  while (in >> position >> at) {
    if (at == kInADropout) continue;
    if (at < 0) {
      ++noMusic;
      continue;
    }
    leads.push_back(position - static_cast<double>(at) * 1000 / kRate);
  }
  ASSERT_LE(noMusic, kReadings / 10) << "readings where the monitor recorded no music; readings:\n" << readings;
  ASSERT_GE(leads.size(), static_cast<size_t>(kReadings / 2)) << "readings taken back to back";
  std::vector<double> sorted = leads;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  std::printf("median lead %.2f ms, readings %zu, from %.2f to %.2f ms; the sink %.2f ms behind the clock\n", median,
              leads.size(), sorted.front(), sorted.back(), behindMs);
  // A figure frozen by the early stop put the old timeline 25-90 ms out.
  EXPECT_LE(std::fabs(median), boundMs) << "median lead over what was heard, ms: " << ::testing::PrintToString(leads);
}

// Held to 15 ms, as on PipeWire: medians mostly read within 3.6 ms, but on
// a machine whose host took half the processors' time the server's answers
// came late for seconds, and 2 runs in some 50 read 6.8 and 10.0 ms behind
// (the layer has nothing else to go by). The old timeline's frozen figure
// was 25-90 ms out.
TEST_F(PulseOutput, ThePositionIsWhatTheSinkPlaysOnABusyMachine) {
  expectThePositionIsWhatTheSinkPlays(PulseKind::kMachines, 15.0);
}

// The same on PipeWire's PulseAudio server, where PipeWire is installed.
// Its answers about the stream (pipewire-pulse 0.3.65) were seen to fall
// behind the frames its monitor recorded by up to 14 ms for seconds beside
// the hogs.
TEST_F(PulseOutput, ThePositionIsWhatTheSinkPlaysOnABusyMachineOnPipeWire) {
  expectThePositionIsWhatTheSinkPlays(PulseKind::kPipeWire, 15.0);
}
