// The frame a sound server plays, told from its answers about the stream,
// against servers whose playback is known: every answer tells the frame
// played at its moment, or more (a read index that moves a graph cycle at a
// time), or less (an answer the machine kept back).
#include "platform/fsound/PlayedFrames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr double kRate = 44100.0;
constexpr double kAskEvery = 0.025;

struct FakeServer {
  const char* name;
  double boundMs;      // the frame told within this of the frame played
  double cycleFrames;  // 0: answers exactly on the frame played
  // Every `lateEvery`-th answer tells the frame of `lateSeconds` earlier
  // (0: none).
  int lateEvery;
  double lateSeconds;
  // At `skipAt` (s) the played frame moves `skipFrames` on (0: never).
  double skipAt = 0;
  double skipFrames = 0;
};

// The frame the fake server plays at `t`.
double playedAt(const FakeServer& server, double t) {
  return t * kRate + (server.skipFrames > 0 && t >= server.skipAt ? server.skipFrames : 0.0);
}

// What it answers at `t`, the `n`th answer: the read index at the end of
// the cycle being played, where it moves a cycle at a time.
double answerAt(const FakeServer& server, double t, int n) {
  const bool late = server.lateEvery > 0 && n % server.lateEvery == 0;
  const double frame = playedAt(server, late ? t - server.lateSeconds : t);
  if (server.cycleFrames <= 0) return frame;
  return (std::floor(frame / server.cycleFrames) + 1) * server.cycleFrames;
}

// From half a second of answers on.
TEST(PlayedFrames, TheFramePlayedIsToldWithinAFewMillisecondsWhateverTheServerAnswers) {
  const FakeServer servers[] = {
      {"PulseAudio, every answer on the frame played", 0.1, 0, 0, 0},
      {"PulseAudio, every sixteenth answer kept back 8 ms", 0.1, 0, 16, 0.008},
      {"PipeWire, a cycle of 256 frames", 1.5, 256, 0, 0},
      {"PipeWire, a cycle of 1024 frames", 5.0, 1024, 0, 0},
      {"PipeWire, 256 frames, every sixteenth answer kept back 8 ms", 3.0, 256, 16, 0.008},
      {"PulseAudio, the frame played skips 10 ms on at 3 s", 0.1, 0, 0, 0, 3.0, 441},
  };
  for (const FakeServer& server : servers) {
    SCOPED_TRACE(server.name);
    PlayedFrames played;
    played.start(kRate);
    double worst = 0;
    int n = 0;
    for (double t = 0.2; t < 6.0; t += kAskEvery) {
      // Answers come at moments out of step with the cycles.
      const double answeredAt = t + 0.0013 * (n % 7);
      played.tell(answeredAt, answerAt(server, answeredAt, n), true);
      ++n;
      const double now = answeredAt + 0.004;
      const bool skipping = server.skipFrames > 0 && now >= server.skipAt && now < server.skipAt + 1.1;
      // A skip forward is followed within a second.
      if (now < 0.7 || skipping) {
        played.frameAt(now);
        continue;
      }
      worst = std::max(worst, std::fabs(played.frameAt(now) - playedAt(server, now)) / kRate * 1000);
    }
    EXPECT_LE(worst, server.boundMs) << "ms at worst";
  }
}

TEST(PlayedFrames, AStreamThatStopsStandsAndGoesOnFromWhereItStood) {
  PlayedFrames played;
  played.start(kRate);
  EXPECT_EQ(played.frameAt(1.0), 0.0) << "no answer yet";
  played.tell(1.0, 1000, true);
  played.tell(1.5, 1000 + 0.5 * kRate, true);
  played.tell(2.0, 5000 + 1.0 * kRate, false);
  EXPECT_DOUBLE_EQ(played.frameAt(3.0), 5000 + 1.0 * kRate) << "stopped";
  played.tell(4.0, 5000 + 1.0 * kRate, true);
  EXPECT_NEAR(played.frameAt(4.5), 5000 + 1.5 * kRate, 1e-6) << "on again from where it stood";
}

TEST(PlayedFrames, AnAnswerBehindOneGivenNeverTakesTheFrameBack) {
  PlayedFrames played;
  played.start(kRate);
  played.tell(1.0, kRate, true);
  const double before = played.frameAt(1.1);
  played.tell(1.1, 0.5 * kRate, true);
  EXPECT_GE(played.frameAt(1.1), before);
}

}  // namespace
