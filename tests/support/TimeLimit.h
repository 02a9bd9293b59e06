#pragma once
// Hang guards. A test that waits for something beside its own thread (a
// player process, a sound device's thread, a display server) waits at most
// a time limit, and a limit only ever guards against a hang: what a test
// checks is counted in frames, the player's Clock, events or bytes, never in
// wall seconds, so a slow or busy machine changes how long a test takes,
// not its verdict.
//
// A guard is written as its figure for a quiet machine, ten times a quiet
// run at least, and multiplied by the factor ZD_TEST_TIME_FACTOR of the
// environment (default 1; 4, say, on a machine loaded far beyond its
// cores). Reaching a limit fails the test with a message that names the
// limit. CTest's own limit per test follows the same factor
// (support/TestTimeouts.cmake). Header-only.
//
//   TimeLimit limit(60);  // 60 s on a quiet machine
//   ASSERT_TRUE(waitUntil(limit, "the music's end", [&] { return ...; }));
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "support/TestTimeFactor.h"

class TimeLimit {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TimeLimit(double quietSeconds)
      : quiet(quietSeconds),
        seconds(quietSeconds * testTimeFactor().value),
        deadline(Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds))) {
    if (!testTimeFactor().valid) {
      ADD_FAILURE() << "ZD_TEST_TIME_FACTOR is \"" << testTimeFactor().text
                    << "\", not a positive number; the limits keep their quiet figures";
    }
  }

  bool reached() const { return Clock::now() >= deadline; }
  // Time left, for a wait of the system's own (poll, waitpid).
  Clock::duration remaining() const { return std::max(Clock::duration::zero(), deadline - Clock::now()); }

  // "the time limit of 600 s (60 s on a quiet machine times ZD_TEST_TIME_FACTOR 10) was reached waiting for <what>..."
  std::string reachedWaitingFor(const std::string& what) const {
    std::ostringstream text;
    text << "the time limit of " << seconds << " s (" << quiet << " s on a quiet machine times ZD_TEST_TIME_FACTOR "
         << testTimeFactor().value << ") was reached waiting for " << what
         << "; a hang guard, not a verdict on speed: on a slow or busy machine raise ZD_TEST_TIME_FACTOR";
    return text.str();
  }

 private:
  double quiet;
  double seconds;
  Clock::time_point deadline;
};

// Checks `done` every few milliseconds until it holds; when the limit comes
// first, a failure that names the limit and what was awaited.
inline ::testing::AssertionResult waitUntil(const TimeLimit& limit, const std::string& what,
                                            const std::function<bool()>& done) {
  while (!done()) {
    if (limit.reached()) return ::testing::AssertionFailure() << limit.reachedWaitingFor(what);
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  return ::testing::AssertionSuccess();
}
