// What is heard, told from the callbacks of fake devices whose playback is
// known: each plays from its open on at its rate, and its callbacks run the
// frames it holds ahead of that playback.
#include "platform/fsound/DeviceTimeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace {

constexpr int kRate = 44100;
constexpr int64_t kBuffer = 4096;
constexpr double kBufferSeconds = static_cast<double>(kBuffer) / kRate;

struct FakeDevice {
  const char* name;
  int64_t held;         // frames the device holds ahead of what it plays
  double jitterMs;      // callbacks early and late by this much, in turn
  bool ownSilenceFirst;  // SDL's thread played a chunk of silence before the first callback
  double periodMs;      // 0: callbacks as the device plays; else this often (faster than real time)
  // From `changeAt` (s) on, the device holds `heldLater` instead (0: never).
  double changeAt = 0;
  int64_t heldLater = 0;
  // Callbacks due from `stallAt` (s) come `stallSeconds` later, once or
  // every `stallEvery` seconds; the device runs dry when it has played all
  // it was handed, and goes on with silence for what it holds before the
  // next chunk plays.
  double stallAt = 0;
  double stallSeconds = 0;
  double stallEvery = 0;
  // Without a chunk of SDL's own, the first callback comes this late after
  // the open (a busy machine), and the device starts playing with it.
  double firstLateMs = 0;
};

// What a fake device plays: the frames it was handed, in real time, from
// where its stretch began (its first frame heard at `stretchAt`), until it
// runs dry.
struct Playback {
  double stretchAt = 0;
  double stretchFrame = 0;
  double handed = 0;
  double frameAt(double now) const { return std::min(handed, stretchFrame + std::max(0.0, now - stretchAt) * kRate); }
};

// When the callback due at `due` comes, with the device's stalls.
double afterStalls(const FakeDevice& device, double due) {
  if (device.stallSeconds <= 0 || due < device.stallAt) return due;
  const double into = device.stallEvery > 0 ? std::fmod(due - device.stallAt, device.stallEvery) : due - device.stallAt;
  return into < device.stallSeconds ? due - into + device.stallSeconds : due;
}

// Hands one stream's music to the timeline as `device` asks for it, from the
// open at 0 s to `seconds`, with silence instead of music from `silenceFrom`
// (seconds of the music) on; `check` is called after each callback with the
// callback's time, the next one's and what the device plays.
template <typename Check>
void run(const FakeDevice& device, double seconds, double silenceFrom, DeviceTimeline& timeline, Check check) {
  timeline.open(kBuffer, kRate, 0.0);
  Playback playback;
  playback.stretchAt = device.ownSilenceFirst ? 0.0 : device.firstLateMs / 1000;
  const int64_t silence = device.ownSilenceFirst ? kBuffer : 0;
  playback.handed = static_cast<double>(silence);
  const auto heldAt = [&](double at) {
    return device.changeAt > 0 && at >= device.changeAt ? device.heldLater : device.held;
  };
  // A chunk is asked for once the device holds no more than it holds ahead.
  const auto callbackAt = [&](int64_t k) {
    if (device.periodMs > 0) return static_cast<double>(k) * device.periodMs / 1000;
    if (k == 0 && !device.ownSilenceFirst) return device.firstLateMs / 1000;
    const double due = playback.stretchAt + (playback.handed - playback.stretchFrame) / kRate;
    return afterStalls(device, due - static_cast<double>(heldAt(due)) / kRate + (k % 2 == 0 ? 1 : -1) * device.jitterMs / 1000);
  };
  double music = 0.0;
  double at = callbackAt(0);
  for (int64_t k = 0; at <= seconds; ++k) {
    if (device.periodMs <= 0 && playback.frameAt(at) >= playback.handed && k > 0) {
      // It ran dry: the chunk plays once what the device holds has gone.
      playback.stretchAt = at + static_cast<double>(heldAt(at)) / kRate;
      playback.stretchFrame = playback.handed;
    }
    const bool playing = music < silenceFrom;
    const double to = playing ? music + static_cast<double>(kBuffer) / kRate : music;
    timeline.handed(at, kBuffer, playing ? kBuffer : 0, music, to);
    playback.handed += static_cast<double>(kBuffer);
    music = to;
    const double next = callbackAt(k + 1);
    check(at, next,
          [&](double now) { return std::max(0.0, playback.frameAt(now) - static_cast<double>(silence)) / kRate; });
    at = next;
  }
}

// Whether `at` is within the few seconds after a change of the device.
bool settling(const FakeDevice& device, double at) {
  constexpr double kSettle = 5.0;
  const double changed = device.changeAt > 0 ? device.changeAt : device.stallEvery > 0 ? 0 : device.stallAt;
  return changed > 0 && at >= changed - kBufferSeconds && at < changed + device.stallSeconds + kSettle;
}

class DeviceTimelineTest : public ::testing::TestWithParam<FakeDevice> {};

TEST_P(DeviceTimelineTest, TheMusicHeardIsWhatTheDevicePlays) {
  const FakeDevice device = GetParam();
  DeviceTimeline timeline;
  run(device, 12.0, 1e9, timeline, [&](double at, double next, auto playingAt) {
    if (settling(device, at)) return;
    // Between callbacks too: a third and two thirds of the way to the next.
    for (double later : {0.0, 0.3, 0.6}) {
      const double now = at + later * (next - at);
      const double playing = playingAt(now);
      // Once the first callbacks have told what the device holds.
      if (at > 2.0) {
        EXPECT_NEAR(timeline.musicHeardAt(now), playing, 0.002) << device.name << " at " << now;
      }
      // Before that, never ahead of it by more than the callbacks' jitter.
      EXPECT_LE(timeline.musicHeardAt(now), playing + device.jitterMs / 1000 + 0.002)
          << device.name << ": ahead of what the device plays at " << now;
    }
  });
  const int64_t heldAtEnd = device.changeAt > 0 ? device.heldLater : device.held;
  EXPECT_NEAR(static_cast<double>(timeline.heldFrames()), static_cast<double>(heldAtEnd), 0.002 * kRate)
      << device.name;
}

INSTANTIATE_TEST_SUITE_P(
    Devices, DeviceTimelineTest,
    ::testing::Values(
        FakeDevice{"holding its whole buffer", kBuffer, 0, false, 0},
        FakeDevice{"a sound server holding less than its buffer", kBuffer * 7 / 10, 10, false, 0},
        FakeDevice{"after a chunk of silence of SDL's own", kBuffer * 7 / 10, 5, true, 0},
        FakeDevice{"playing as it is handed", 0, 0, false, 0},
        // Taken for one after a chunk of SDL's own until callbacks tell more
        // held than the buffer.
        FakeDevice{"its first callback late, without a chunk of SDL's own", kBuffer * 6 / 10, 2, false, 0, 0, 0, 0, 0,
                   0, 26},
        FakeDevice{"stalled within its first callbacks", kBuffer * 7 / 10, 2, false, 0, 0, 0, 0.25, 0.4},
        FakeDevice{"stalled later", kBuffer * 7 / 10, 2, false, 0, 0, 0, 3.0, 0.4},
        FakeDevice{"moved to a sink that holds less", kBuffer * 7 / 10, 2, false, 0, 3.0, kBuffer * 3 / 10},
        FakeDevice{"moved to a sink that holds more", kBuffer * 3 / 10, 2, false, 0, 3.0, kBuffer * 8 / 10},
        // The figure is not frozen by a dropout among the first callbacks.
        FakeDevice{"stalled early, then moved to a sink that holds more", kBuffer * 3 / 10, 2, false, 0, 1.0,
                   kBuffer * 8 / 10, 0.25, 0.4},
        FakeDevice{"a callback a whole buffer late every second", kBuffer * 7 / 10, 2, false, 0, 0, 0, 0.5,
                   kBufferSeconds, 1.0}),
    [](const ::testing::TestParamInfo<FakeDevice>& device) {
      std::string name;
      for (const char* c = device.param.name; *c != 0; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      }
      return name;
    });

// A device that takes its chunks far faster than it could play them (SDL's
// disk driver): the frames held are at most its buffer, and what is heard
// follows the frames handed.
TEST(DeviceTimeline, ADeviceFasterThanRealTimeHoldsAtMostItsBuffer) {
  DeviceTimeline timeline;
  const FakeDevice device{"disk", 0, 0, false, 1.0};
  run(device, 0.2, 1e9, timeline, [&](double at, double, auto) {
    const double handed = static_cast<double>(timeline.framesHanded());
    EXPECT_GE(timeline.frameHeardAt(at), handed - 2.5 * kBuffer) << "at " << at;
    EXPECT_LE(timeline.frameHeardAt(at), handed - kBuffer) << "at " << at;
  });
  EXPECT_LE(timeline.heldFrames(), kBuffer);
}

// Silence handed after the music (a pause, a fade, the music's end): what
// is heard stops where the music stopped, once the device has played it.
TEST(DeviceTimeline, AfterTheMusicTheSilenceKeepsItsLastMoment) {
  DeviceTimeline timeline;
  const FakeDevice device{"server", kBuffer * 7 / 10, 0, false, 0};
  double musicEnd = 0.0;
  run(device, 5.0, 3.0, timeline, [&](double at, double, auto) {
    if (at < 2.0) return;
    const double playing = at;
    musicEnd = std::ceil(3.0 * kRate / kBuffer) * kBuffer / kRate;
    EXPECT_NEAR(timeline.musicHeardAt(at), std::min(playing, musicEnd), 0.003) << "at " << at;
  });
  EXPECT_GT(musicEnd, 0.0);
}

TEST(DeviceTimeline, ANewStreamIsNotHeardWhileTheDevicePlaysWhatCameBefore) {
  DeviceTimeline timeline;
  const FakeDevice device{"server", kBuffer * 7 / 10, 0, false, 0};
  double last = 0.0;
  run(device, 2.0, 1e9, timeline, [&](double at, double, auto) { last = at; });
  EXPECT_GT(timeline.musicHeardAt(last), 1.0);
  timeline.startMusic();
  EXPECT_EQ(timeline.musicHeardAt(last), 0.0);
}

}  // namespace
