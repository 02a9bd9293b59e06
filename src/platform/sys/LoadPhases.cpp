/*
 * Charges wall and thread processor time to one current phase at a time: a change of phase books
 * the time since the previous change, then moves both start marks to now. A scope remembers the
 * phase it interrupted and goes back to it when it ends, so scopes must end in reverse order of
 * opening. This state has no lock.
 */
#include "platform/sys/LoadPhases.h"

#include <ctime>

#include "platform/sys/Timing.h"

namespace {

constexpr int kNone = -1;
constexpr int kDrawing = static_cast<int>(LoadPhase::drawing);
bool counting = false;
LoadPhaseTotals totalsSoFar;
int current = kNone;
// The phase a draw was made in.
int drawingFor = LoadPhaseTotals::kPhases;
int64_t since = 0;
int64_t processorSince = 0;

int64_t nanoseconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// The time since the last change goes to the phase open until now.
void switchTo(int phase) {
  const int64_t now = nanoseconds(CLOCK_MONOTONIC);
  const int64_t processorNow = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
  if (current != kNone) {
    const double wall = static_cast<double>(now - since) * 1e-9;
    const double processor = static_cast<double>(processorNow - processorSince) * 1e-9;
    totalsSoFar.seconds[current] += wall;
    totalsSoFar.processorSeconds[current] += processor;
    if (current == kDrawing) {
      totalsSoFar.drawingSeconds[drawingFor] += wall;
      totalsSoFar.drawingProcessorSeconds[drawingFor] += processor;
    }
  }
  current = phase;
  since = now;
  processorSince = processorNow;
}

}  // namespace

LoadPhases::Scope::Scope(LoadPhase phase) : counted(counting), outer(current) {
  if (!counted) return;
  // A draw opened directly inside another keeps the phase already noted: with texturesCreated,
  // drawing, drawing, both count under texturesCreated. With no phase open, the extra last slot
  // takes the time.
  if (phase == LoadPhase::drawing && outer != kDrawing) drawingFor = outer == kNone ? LoadPhaseTotals::kPhases : outer;
  switchTo(static_cast<int>(phase));
  totalsSoFar.entries[current]++;
}

LoadPhases::Scope::~Scope() {
  // Goes by the setting copied at construction, so a scope opened with counting off changes
  // nothing even if counting is switched on meanwhile.
  if (counted) switchTo(outer);
}

void LoadPhases::setCounting(bool on) {
  counting = on;
  reset();
}

void LoadPhases::pause(int milliseconds) {
  Scope phase(LoadPhase::pauses);
  Sleep(static_cast<DWORD>(milliseconds));
}

LoadPhaseTotals LoadPhases::totals() {
  // Books the open phase up to now without leaving it or adding an entry.
  if (current != kNone) switchTo(current);
  return totalsSoFar;
}

// An open phase stays current and counts on from zero.
void LoadPhases::reset() {
  totalsSoFar = LoadPhaseTotals();
  since = nanoseconds(CLOCK_MONOTONIC);
  processorSince = nanoseconds(CLOCK_THREAD_CPUTIME_ID);
}

const char* LoadPhases::name(LoadPhase phase) {
  static const char* const kNames[] = {"files read",      "pictures decoded", "VRML parsed",
                                       "VRML converted",  "VYN read",         "displays built",
                                       "textures created", "programs linked", "drawing",         "loading frames",
                                       "switch preparation", "pauses"};
  static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<int>(LoadPhase::count), "a name per phase");
  return kNames[static_cast<int>(phase)];
}
