#include "app/Clock.h"

#include <algorithm>

#include "app/SoundSystem.h"
#include "platform/sys/Timing.h"

namespace {

bool readPerformanceCounter(int64_t& counter, int64_t& frequency) {
  LARGE_INTEGER value{};
  LARGE_INTEGER rate{};
  if (!QueryPerformanceCounter(&value)) return false;
  if (!QueryPerformanceFrequency(&rate) || rate.QuadPart <= 0) return false;
  counter = value.QuadPart;
  frequency = rate.QuadPart;
  return true;
}

Clock::CounterSource counterSource = readPerformanceCounter;

int64_t lastCounter = 0;
double frameDelta = 0.0;
int64_t pausedCounter = 0;
int64_t startCounter = 0;
double lastSync = 0.0;
double syncInterval = 1.0;
double offset = 0.0;
bool paused = false;
bool firstSync = true;
// While the music plays, a re-base onto it never takes the show time back:
// it holds at what it showed until the music has caught up (a device that
// stalled, or an estimate a little ahead). Before the music starts and after
// it ends there is no floor.
double floorTime = 0.0;
bool floorHolds = false;
bool playedAtLastSync = false;

struct Reading {
  int64_t counter;
  int64_t frequency;
};

// The counter now, or the frozen one while paused.
Reading readCounter() {
  Reading reading{0, 1000};
  bool fallback = !counterSource(reading.counter, reading.frequency);
  if (fallback) {
    reading.counter = static_cast<int64_t>(timeGetTime());
    reading.frequency = 1000;
  }
  if (paused) reading.counter = fallback ? (pausedCounter & 0xFFFFFFFFLL) : pausedCounter;
  return reading;
}

double rawTimeOf(const Reading& reading) {
  return static_cast<double>(reading.counter - startCounter) / static_cast<double>(reading.frequency);
}

double shown(double raw) { return floorHolds ? std::max(raw + offset, floorTime) : raw + offset; }

void syncIfDue(double raw) {
  if (raw - lastSync >= syncInterval || firstSync) Clock::syncToMusic(raw);
}

// A reading that updates the frame step; `sync` lets it re-base on the music.
double takeReading(bool sync) {
  Reading reading = readCounter();
  frameDelta = static_cast<double>(reading.counter - lastCounter) / static_cast<double>(reading.frequency);
  double raw = rawTimeOf(reading);
  lastCounter = reading.counter;
  if (sync) syncIfDue(raw);
  return shown(raw);
}

}  // namespace

void Clock::setCounterSource(CounterSource source) {
  counterSource = source != nullptr ? source : readPerformanceCounter;
}

void Clock::reset() {
  lastCounter = 0;
  frameDelta = 0.0;
  pausedCounter = 0;
  startCounter = 0;
  lastSync = 0.0;
  syncInterval = 1.0;
  offset = 0.0;
  paused = false;
  firstSync = true;
  floorTime = 0.0;
  floorHolds = false;
  playedAtLastSync = false;
}

double Clock::getTime() { return takeReading(true); }

double Clock::peekTime() {
  Reading reading = readCounter();
  double raw = rawTimeOf(reading);
  syncIfDue(raw);
  return shown(raw);
}

double Clock::getDeltaTime() {
  getTime();
  return frameDelta;
}

void Clock::syncToMusic(double rawTime) {
  if (!soundSystem.isNoSound()) {
    // After the music's end its position stands still: the clock runs on.
    if (!soundSystem.isMusicOver()) {
      const double shownBefore = shown(rawTime);
      const bool playingNow = soundSystem.isMusicPlaying();
      offset = static_cast<double>(soundSystem.getTime()) / 1000.0 - rawTime;
      floorHolds = playingNow && playedAtLastSync;
      floorTime = floorHolds ? shownBefore : 0.0;
      playedAtLastSync = playingNow;
    } else {
      floorHolds = false;
      playedAtLastSync = false;
    }
    lastSync = rawTime;
  } else if (firstSync) {
    offset = -rawTime;
  }
  firstSync = false;
}

void Clock::pause(bool pause) {
  if (pause) {
    if (paused) return;
    getTime();
    paused = true;
    pausedCounter = lastCounter;
    soundSystem.setPaused(true);
    return;
  }
  if (!paused) return;
  paused = false;
  // This reading still contains the pause: it must not re-base on the music,
  // which would pull the clock back by the pause's length until the next
  // re-sync. Only the origin moves by the pause.
  takeReading(false);
  startCounter += lastCounter - pausedCounter;
  getTime();
  soundSystem.setPaused(false);
}
