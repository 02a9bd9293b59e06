/*
 * Turns elapsed time into a count of whole simulation steps, for clocks that either carry or drop
 * the remainder.
 */
#include "effects/Effect.h"

namespace {
// Whole steps in `steps`, never beyond what an int holds.
int wholeSteps(double steps) {
  // The negated test also sends NaN to 0, along with negative times and parts of a step.
  if (!(steps >= 1.0)) return 0;
  return steps >= 2147483647.0 ? 2147483647 : static_cast<int>(steps);
}
}  // namespace

int CarriedStepClock::dueAtRate(double time, double rate) const { return wholeSteps((time - clock) * rate); }

int CarriedStepClock::stepsAtRate(double time, double rate) {
  const int n = dueAtRate(time, rate);
  for (int i = 0; i < n; ++i) stepAtRate(rate);
  return n;
}

int CarriedStepClock::stepsOfLength(double time, double step) {
  int n = wholeSteps((time - clock) / step);
  for (int i = 0; i < n; ++i) clock += step;
  return n;
}

void DroppedStepClock::start(double time) {
  if (started) return;
  started = true;
  reference = time;
}

int DroppedStepClock::steps(double time, double step) {
  if (!started) {
    started = true;
    reference = time;
  }
  if (time - reference <= step) return 0;
  int n = wholeSteps((time - reference) / step);
  // With a step of 0.1, a gap of 0.25 runs 2 steps and loses 0.05. Gaps up to one step return
  // earlier and keep the reference, so short frames add up.
  reference = time;
  return n;
}
