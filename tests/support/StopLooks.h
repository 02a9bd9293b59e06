#pragma once
// The looks a long step takes at the stop request, counted: while it lives,
// a stop signal stands and the stop routine (which in the player would end
// the run there) notes where the step has got to and sets itself again, so
// every later look is noted too. Where the step has got to is the test's
// own measure (tokens read, the element a reader stands on, rows). A stop
// signal that came at any point is honoured at the next look, so the
// widest gap between looks is the most a stop waits. A test checks how many
// looks there were or how far apart they lay, never how long anything
// took. Header-only.
//
//   StopLooks looks([&] { return tokensRead; });
//   ... the long step ...
//   EXPECT_LE(looks.widestGap(tokensRead), period);
#include <signal.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/sys/Signals.h"

class StopLooks {
 public:
  using Progress = std::function<long()>;

  explicit StopLooks(Progress measure = [] { return 0L; }) : progress(std::move(measure)) {
    current() = this;
    sysSetStopRoutine(&StopLooks::noteLook);
    sysSetStopSignal(SIGTERM);
  }
  ~StopLooks() {
    sysSetStopSignal(0);
    sysSetStopRoutine(nullptr);
    current() = nullptr;
  }
  StopLooks(const StopLooks&) = delete;
  StopLooks& operator=(const StopLooks&) = delete;

  int count() const { return static_cast<int>(noted.size()); }
  const std::vector<long>& at() const { return noted; }
  // The widest stretch without a look: from the start (0) to the first
  // look, between two looks, and from the last look to `end`.
  long widestGap(long end) const {
    long widest = 0, last = 0;
    for (long at : noted) {
      widest = std::max(widest, at - last);
      last = at;
    }
    return std::max(widest, end - last);
  }

 private:
  static StopLooks*& current() {
    static StopLooks* looks = nullptr;
    return looks;
  }
  static void noteLook() {
    StopLooks* looks = current();
    if (looks == nullptr) return;
    looks->noted.push_back(looks->progress());
    sysSetStopRoutine(&StopLooks::noteLook);
  }

  Progress progress;
  std::vector<long> noted;
};
