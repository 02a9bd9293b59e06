// Clock: time zero, the frame step, pausing, re-basing on a scripted music
// position, and the millisecond timer when there is no performance counter.
#include "app/Clock.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

#include "app/SoundSystem.h"
#include "foundation/FilePaths.h"
#include "foundation/IniFile.h"
#include "platform/fsound/FSoundTestSeam.h"
#include "platform/fsound/Mp3Fixture.h"
#include "platform/sys/FaultInjection.h"
#include "platform/sys/Timing.h"
#include "support/TempDir.h"
#include "support/TimeLimit.h"

namespace {

constexpr int64_t kFrequency = 1000000;
int64_t fakeTicks = 0;

bool fakeCounter(int64_t& counter, int64_t& frequency) {
  counter = fakeTicks;
  frequency = kFrequency;
  return true;
}

void advance(double seconds) { fakeTicks += static_cast<int64_t>(seconds * kFrequency); }

// The global sound system again as the program starts it.
void restartSoundSystem() {
  soundSystem.~SoundSystem();
  new (&soundSystem) SoundSystem();
}

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    restartSoundSystem();
    fakeTicks = 5 * kFrequency;  // the counter does not start at 0
    Clock::setCounterSource(fakeCounter);
    Clock::reset();
  }

  void TearDown() override {
    Clock::setCounterSource(nullptr);
    fsoundScriptStreamTime(-1);
    sysClearFaults();
    restartSoundSystem();
  }

  static void startWithoutSound() {
    soundSystem.init();
    soundSystem.initSetSoundDriver(0);
  }

  // Sound on the dummy driver with a stream of `seconds` loaded; `play` starts it.
  void startWithMusic(bool play, double seconds = 3.0) {
    baseDirectory = String(dir.path().c_str());
    readFromContainer = false;
    iniFile.setString("musicPath", "");
    ASSERT_TRUE(mp3fixture::makeToneMp3(dir.file("track.mp3"), 44100, 2, seconds, "-b 64"));
    soundSystem.init();
    soundSystem.initSetSoundDriver(1);
    ASSERT_FALSE(soundSystem.isNoSound());
    soundSystem.setMP3Source("track", false);
    if (play) soundSystem.play();
  }

  TempDir dir;
};

TEST_F(ClockTest, WithoutSoundTimeStartsAtTheFirstReading) {
  startWithoutSound();
  EXPECT_DOUBLE_EQ(Clock::peekTime(), 0.0);
  advance(2.5);
  EXPECT_DOUBLE_EQ(Clock::getTime(), 2.5);
  advance(0.016);
  EXPECT_NEAR(Clock::getDeltaTime(), 0.016, 1e-9);
  advance(0.5);
  EXPECT_NEAR(Clock::peekTime(), 3.016, 1e-9);
  EXPECT_NEAR(Clock::getDeltaTime(), 0.5, 1e-9) << "peekTime leaves the frame step alone";
  advance(3.0);
  EXPECT_NEAR(Clock::getTime(), 6.016, 1e-9) << "no re-basing without sound";
}

TEST_F(ClockTest, PauseFreezesTimeAndTheFrameStep) {
  startWithoutSound();
  Clock::getTime();
  advance(1.0);
  Clock::pause(true);
  Clock::pause(true);  // changes nothing
  double frozen = Clock::peekTime();
  EXPECT_NEAR(frozen, 1.0, 1e-9);
  advance(10.0);
  EXPECT_DOUBLE_EQ(Clock::getDeltaTime(), 0.0);
  EXPECT_DOUBLE_EQ(Clock::peekTime(), frozen);

  Clock::pause(false);
  advance(0.02);
  EXPECT_NEAR(Clock::getDeltaTime(), 0.02, 1e-9) << "the pause is not in the first step after it";
  EXPECT_NEAR(Clock::getTime(), frozen + 0.02, 1e-9);

  double before = Clock::getTime();
  Clock::pause(false);  // without a pause: nothing
  EXPECT_DOUBLE_EQ(Clock::getTime(), before);
}

TEST_F(ClockTest, RebasesOnTheMusicOnceASecond) {
  startWithMusic(true);
  fsoundScriptStreamTime(61234);
  EXPECT_NEAR(Clock::getTime(), 61.234, 1e-9);
  fsoundScriptStreamTime(99000);  // not asked again within the second
  advance(0.5);
  EXPECT_NEAR(Clock::getTime(), 61.734, 1e-9);
  advance(0.4);
  EXPECT_NEAR(Clock::peekTime(), 62.134, 1e-9);
  fsoundScriptStreamTime(62400);
  advance(0.2);
  EXPECT_NEAR(Clock::getTime(), 62.4, 1e-9) << "re-based after a second";
  advance(0.25);
  EXPECT_NEAR(Clock::getTime(), 62.65, 1e-9);
}

// Music heard behind the clock (a device that stalled, a server's estimate
// a little ahead before) holds the time until the music has caught up: the
// show never steps back.
TEST_F(ClockTest, WhileTheMusicPlaysARebaseNeverTakesTheTimeBack) {
  startWithMusic(true);
  fsoundScriptStreamTime(10000);
  EXPECT_NEAR(Clock::getTime(), 10.0, 1e-9);
  advance(1.1);
  fsoundScriptStreamTime(10500);  // 0.6 s behind the clock
  EXPECT_NEAR(Clock::getTime(), 11.1, 1e-9) << "held where it was";
  advance(0.3);
  EXPECT_NEAR(Clock::getTime(), 11.1, 1e-9) << "held until the music reaches it";
  advance(0.4);
  EXPECT_NEAR(Clock::getTime(), 11.2, 1e-9) << "on with the music";
  advance(1.0);
  fsoundScriptStreamTime(12230);
  EXPECT_NEAR(Clock::getTime(), 12.23, 1e-9) << "a re-base forward is taken at once";
}

TEST_F(ClockTest, HeldAtZeroUntilTheMusicPlays) {
  startWithMusic(false);
  EXPECT_DOUBLE_EQ(Clock::getTime(), 0.0);
  advance(0.7);
  EXPECT_NEAR(Clock::getTime(), 0.7, 1e-9);
  advance(0.5);
  EXPECT_DOUBLE_EQ(Clock::getTime(), 0.0) << "re-set once a second";
}

TEST_F(ClockTest, AfterTheMusicsEndTheClockRunsOn) {
  startWithMusic(true, 0.5);
  fsoundScriptStreamTime(400);
  EXPECT_NEAR(Clock::getTime(), 0.4, 1e-9);
  TimeLimit limit(30);
  ASSERT_TRUE(waitUntil(limit, "the music's end heard", [] { return soundSystem.isMusicOver(); }));
  fsoundScriptStreamTime(500);  // where the music ended, from then on
  for (int second = 1; second <= 3; ++second) {
    advance(1.1);
    EXPECT_NEAR(Clock::getTime(), 0.4 + 1.1 * second, 1e-9) << "set back onto the music's end";
  }
}

TEST_F(ClockTest, PausesWithTheMusicAndResumesWhereItStood) {
  startWithMusic(true);
  fsoundScriptStreamTime(10000);
  EXPECT_NEAR(Clock::getTime(), 10.0, 1e-9);
  advance(0.5);
  Clock::pause(true);
  EXPECT_NEAR(Clock::peekTime(), 10.5, 1e-9);
  advance(5.0);
  EXPECT_NEAR(Clock::getTime(), 10.5, 1e-9);
  fsoundScriptStreamTime(10500);  // the music stopped where the clock did
  Clock::pause(false);
  EXPECT_NEAR(Clock::getTime(), 10.5, 1e-6) << "no step back by the length of the pause";
  advance(0.1);
  EXPECT_NEAR(Clock::getTime(), 10.6, 1e-6);
}

TEST_F(ClockTest, PauseStopsTheMusicAndResumeStartsIt) {
  startWithMusic(true);
  Sleep(150);
  Clock::pause(true);
  uint32_t stopped = soundSystem.getTime();
  Sleep(150);
  EXPECT_EQ(soundSystem.getTime(), stopped) << "the music paused with the clock";
  Clock::pause(false);
  TimeLimit limit(30);
  EXPECT_TRUE(waitUntil(limit, "the music 50 ms on", [&] { return soundSystem.getTime() >= stopped + 50; }))
      << "the music resumed with the clock";

  soundSystem.setPaused(true);
  stopped = soundSystem.getTime();
  Clock::pause(false);  // the clock was not paused: the music stays as it is
  Sleep(100);
  EXPECT_EQ(soundSystem.getTime(), stopped);
}

TEST_F(ClockTest, MillisecondTimerServesWithoutACounter) {
  Clock::setCounterSource(nullptr);
  sysInjectFault("QueryPerformanceCounter", -1);
  // The timer counts whole milliseconds; the clock follows the wall clock
  // that brackets it, however slowly the test runs.
  auto since = [](DWORD start) { return static_cast<double>(timeGetTime() - start) / 1000.0 + 0.002; };
  const DWORD started = timeGetTime();
  startWithoutSound();
  EXPECT_DOUBLE_EQ(Clock::peekTime(), 0.0);
  Sleep(60);
  double t = Clock::getTime();
  EXPECT_GE(t, 0.059);
  EXPECT_LE(t, since(started));
  Clock::pause(true);
  double frozen = Clock::getTime();
  Sleep(30);
  EXPECT_DOUBLE_EQ(Clock::getTime(), frozen);
  const DWORD resumed = timeGetTime();
  Clock::pause(false);
  t = Clock::getTime();
  EXPECT_GE(t, frozen);
  EXPECT_LE(t - frozen, since(resumed)) << "the pause is not counted";
}

}  // namespace
