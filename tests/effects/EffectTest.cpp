// The protocol every effect shares: the pass tests, the active flag and the
// two fixed-step forms.
#include "effects/Effect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// An effect that counts its steps and the passes it drew in.
class CountingEffect : public Effect {
 public:
  CountingEffect() : Effect(nullptr) {}
  void update(double dt) override {
    if (!advance(dt)) return;
    steps += clock.stepsAtRate(time, 100.0);
  }
  void render(Renderable*, int passFlags) override {
    if (!active || !drawsInMainPasses(passFlags)) return;
    ++draws;
  }
  CarriedStepClock clock;
  int steps = 0;
  int draws = 0;
};

TEST(EffectProtocol, DrawsOnlyInTheWholeMainPassValues) {
  struct Row {
    int passFlags;
    bool draws;
  };
  const Row rows[] = {
      {PassFlag::normal, true},
      {PassFlag::secondMain, true},
      {PassFlag::reflection, false},
      {PassFlag::glow, false},
      {PassFlag::mirrored, false},
      {PassFlag::depth, false},
      {PassFlag::normal | PassFlag::cubeFace(0), false},  // 65
      {PassFlag::secondMain | PassFlag::cubeFace(5), false},
      {PassFlag::normal | PassFlag::glow, false},
  };
  for (const Row& row : rows) {
    CountingEffect effect;
    effect.render(nullptr, row.passFlags);
    EXPECT_EQ(effect.draws, row.draws ? 1 : 0) << "pass flags " << row.passFlags;
  }
}

TEST(EffectProtocol, AnInactiveEffectNeitherAdvancesNorDraws) {
  CountingEffect effect;
  EXPECT_TRUE(effect.isActive());
  effect.update(0.5);
  effect.setActive(false);
  for (int frame = 0; frame < 100; ++frame) {
    effect.update(0.1);
    effect.render(nullptr, PassFlag::normal);
  }
  EXPECT_DOUBLE_EQ(effect.getTime(), 0.5);
  EXPECT_EQ(effect.draws, 0);
  EXPECT_EQ(effect.steps, 50);

  effect.setActive(true);  // goes on from where it stopped
  effect.update(0.255);
  EXPECT_DOUBLE_EQ(effect.getTime(), 0.755);
  EXPECT_EQ(effect.steps, 75);
}

TEST(EffectProtocol, CarriedRemainderKeepsTheStepCountOfTheTotalTime) {
  CountingEffect effect;
  const int perFrame[] = {0, 0, 1};  // frames of 0.004 s at 100 steps a second
  for (int expected : perFrame) {
    int before = effect.steps;
    effect.update(0.004);
    EXPECT_EQ(effect.steps - before, expected);
  }
  // Uneven frames: the count follows the total time, whatever the frames.
  CountingEffect uneven;
  double total = 0.0;
  const double frames[] = {0.025, 0.0013, 0.31, 0.007, 0.04, 0.0001, 0.1666, 0.02};
  for (int round = 0; round < 50; ++round) {
    for (double dt : frames) {
      uneven.update(dt);
      total += dt;
      EXPECT_NEAR(uneven.steps, std::floor(total * 100.0), 1.0);
    }
  }
  EXPECT_EQ(uneven.steps, static_cast<int>(std::floor(uneven.clock.getClock() * 100.0 + 0.5)));
}

TEST(EffectProtocol, CarriedRemainderTruncatesElapsedTimesRateAndCarriesTheFraction) {
  const struct {
    const char* what;
    double rate;
    std::vector<double> times;  // the effect's time at each update
    std::vector<int> steps;     // the steps each update runs
    double clock;               // the clock afterwards
  } rows[] = {
      {"0.025 s at 100: two steps, 0.005 s carried", 100.0, {0.025}, {2}, 0.02},
      {"the carried 0.005 s and 0.006 s more: one step", 100.0, {0.025, 0.031}, {2, 1}, 0.03},
      // 0.7 / 0.001 is 699.99999999999989 in doubles; 0.7 x 1000 is 700.
      {"0.7 s at 1000: 700 steps", 1000.0, {0.7}, {700}, 0.7},
      {"no time: no step", 1000.0, {0.0}, {0}, 0.0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    CarriedStepClock clock;
    for (size_t i = 0; i < row.times.size(); ++i) {
      EXPECT_EQ(clock.dueAtRate(row.times[i], row.rate), row.steps[i]);
      EXPECT_EQ(clock.stepsAtRate(row.times[i], row.rate), row.steps[i]);
    }
    EXPECT_NEAR(clock.getClock(), row.clock, 1e-12);
  }
}

TEST(EffectProtocol, DroppedRemainderLosesTheFraction) {
  DroppedStepClock clock;
  const double step = 1.0 / 60.0;
  double time = 0.0;
  EXPECT_EQ(clock.steps(time, step), 0);  // the first update sets the reference
  int steps = 0;
  for (int frame = 0; frame < 60; ++frame) {
    time += 0.025;
    steps += clock.steps(time, step);
  }
  EXPECT_EQ(steps, 60);  // one step a frame, the rest of each frame lost
  EXPECT_EQ(clock.steps(time + 0.11, step), 6);
}

}  // namespace
