/*
 * Answers go into a ring; a query carries the recent ones to its own moment and picks a low one,
 * but never below its last result.
 */
#include "platform/fsound/PlayedFrames.h"

#include <algorithm>
#include <array>

void PlayedFrames::start(double rate) {
  framesPerSecond = rate;
  count = 0;
  newestAt = -1;
  playing = false;
  given = 0.0;
}

void PlayedFrames::tell(double at, double frame, bool isPlaying) {
  // A stream that stopped and went on again is on a line of its own.
  if (!isPlaying || !playing) count = 0;
  playing = isPlaying;
  newestAt = (newestAt + 1) % kKept;
  answers[static_cast<size_t>(newestAt)] = Answer{at, frame};
  count = std::min(count + 1, kKept);
}

double PlayedFrames::frameAt(double now) {
  if (count == 0) return given;
  std::array<double, kKept> recent{};
  int n = 0;
  for (int age = 0; age < count; ++age) {
    const Answer& answer = answers[static_cast<size_t>((newestAt - age + kKept) % kKept)];
    // The newest answer counts whatever its age, so n ends at 1 or more.
    if (age > 0 && now - answer.at > kWindowSeconds) break;
    recent[static_cast<size_t>(n++)] = playing ? answer.frame + (now - answer.at) * framesPerSecond : answer.frame;
  }
  // With 40 answers this is index 5, past the five lowest; under eight it is the lowest.
  const auto low = recent.begin() + n / kKeptBackAtMost;
  std::nth_element(recent.begin(), low, recent.begin() + n);
  given = std::max(given, *low);
  return given;
}
