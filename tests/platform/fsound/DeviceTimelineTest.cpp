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

struct FakeDevice {
  const char* name;
  int64_t held;         // frames the device holds ahead of what it plays
  double jitterMs;      // callbacks early and late by this much, in turn
  bool ownSilenceFirst;  // SDL's thread played a chunk of silence before the first callback
  double periodMs;      // 0: callbacks as the device plays; else this often (faster than real time)
};

// Hands one stream's music to the timeline as `device` asks for it, from the
// open at 0 s to `seconds`, with silence instead of music from `silenceFrom`
// (seconds of the music) on; `check` is called after each callback with the
// callback's time.
template <typename Check>
void run(const FakeDevice& device, double seconds, double silenceFrom, DeviceTimeline& timeline, Check check) {
  timeline.open(kBuffer, kRate, 0.0);
  const int64_t silence = device.ownSilenceFirst ? kBuffer : 0;
  double music = 0.0;
  for (int64_t k = 0;; ++k) {
    // Chunk k starts to play once the frames before it, less those held, have played.
    double at = k == 0 && !device.ownSilenceFirst
                    ? 0.0
                    : static_cast<double>(silence + k * kBuffer - device.held) / kRate +
                          (k % 2 == 0 ? 1 : -1) * device.jitterMs / 1000;
    if (device.periodMs > 0) at = static_cast<double>(k) * device.periodMs / 1000;
    if (at > seconds) break;
    const bool playing = music < silenceFrom;
    const double to = playing ? music + static_cast<double>(kBuffer) / kRate : music;
    timeline.handed(at, kBuffer, playing ? kBuffer : 0, music, to);
    music = to;
    check(at, silence);
  }
}

class DeviceTimelineTest : public ::testing::TestWithParam<FakeDevice> {};

TEST_P(DeviceTimelineTest, TheMusicHeardIsWhatTheDevicePlays) {
  const FakeDevice device = GetParam();
  DeviceTimeline timeline;
  run(device, 6.0, 1e9, timeline, [&](double at, int64_t silence) {
    // Between callbacks too: a third and two thirds of a buffer on.
    for (double later : {0.0, 0.3, 0.6}) {
      const double now = at + later * kBuffer / kRate;
      const double playing = std::max(0.0, now * kRate - static_cast<double>(silence)) / kRate;
      // Once the first callbacks have told what the device holds.
      if (at > 2.0) {
        EXPECT_NEAR(timeline.musicHeardAt(now), playing, 0.003) << device.name << " at " << now;
      }
      // Before that, never ahead of it by more than the callbacks' jitter.
      EXPECT_LE(timeline.musicHeardAt(now), playing + device.jitterMs / 1000 + 0.003)
          << device.name << ": ahead of what the device plays at " << now;
    }
  });
  EXPECT_NEAR(static_cast<double>(timeline.heldFrames()), static_cast<double>(device.held), 0.003 * kRate)
      << device.name;
}

INSTANTIATE_TEST_SUITE_P(
    Devices, DeviceTimelineTest,
    ::testing::Values(FakeDevice{"holding its whole buffer", kBuffer, 0, false, 0},
                      FakeDevice{"a sound server holding less than its buffer", kBuffer * 7 / 10, 10, false, 0},
                      FakeDevice{"after a chunk of silence of SDL's own", kBuffer * 7 / 10, 5, true, 0},
                      FakeDevice{"playing as it is handed", 0, 0, false, 0}),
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
  run(device, 0.2, 1e9, timeline, [&](double at, int64_t) {
    const double handed = static_cast<double>(timeline.framesHanded());
    EXPECT_GE(timeline.frameHeardAt(at), handed - 2.5 * kBuffer) << "at " << at;
    EXPECT_LE(timeline.frameHeardAt(at), handed - kBuffer) << "at " << at;
  });
  EXPECT_EQ(timeline.heldFrames(), kBuffer);
}

// Silence handed after the music (a pause, a fade, the music's end): what
// is heard stops where the music stopped, once the device has played it.
TEST(DeviceTimeline, AfterTheMusicTheSilenceKeepsItsLastMoment) {
  DeviceTimeline timeline;
  const FakeDevice device{"server", kBuffer * 7 / 10, 0, false, 0};
  double musicEnd = 0.0;
  run(device, 5.0, 3.0, timeline, [&](double at, int64_t) {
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
  run(device, 2.0, 1e9, timeline, [&](double at, int64_t) { last = at; });
  EXPECT_GT(timeline.musicHeardAt(last), 1.0);
  timeline.startMusic();
  EXPECT_EQ(timeline.musicHeardAt(last), 0.0);
}

}  // namespace
