#pragma once
// Effect: what every effect shares. An effect is constructed on the renderer
// (no resources, no files), given its parameters once by its own non-virtual
// `init`, switched on and off with `setActive`, advanced once a frame by
// `update` and drawn by `render` in every pass it takes part in.
//
// While inactive an effect neither advances nor draws: its `update` and
// `render` begin with the guards below. `time` counts the seconds the effect
// has been advanced while active.
//
// Each effect's update:    if (!advance(dt)) return;  ... its own work
// Each effect's render:    if (!active || !drawsInMainPasses(passFlags)) return;
#include "rendering/RenderStateIds.h"
#include "rendering/Renderable.h"

class Renderer;

class Effect : public AnimatedRenderable {
 public:
  explicit Effect(Renderer* effectRenderer) : renderer(effectRenderer) {}

  // Stores the flag and does nothing else.
  virtual void setActive(bool on) { active = on; }
  bool isActive() const { return active; }
  double getTime() const { return time; }

  // The two passes most effects draw in: the main pass and the second main
  // pass. The whole value is compared, so cube-face bits match neither.
  static bool drawsInMainPasses(int passFlags) {
    return passFlags == PassFlag::normal || passFlags == PassFlag::secondMain;
  }
  // The same, and also every pass with the glow bit set (cube faces of a
  // glow pass included).
  static bool drawsInMainOrGlowPasses(int passFlags) {
    return drawsInMainPasses(passFlags) || (passFlags & PassFlag::glow) != 0;
  }
  // The main passes, the glow pass and the mirrored pass, each compared
  // whole.
  static bool drawsInMainGlowAndMirroredPasses(int passFlags) {
    return drawsInMainPasses(passFlags) || passFlags == PassFlag::glow || passFlags == PassFlag::mirrored;
  }

 protected:
  // The common start of update: false while inactive (the time stands still),
  // else adds dt to the time.
  bool advance(double dt) {
    if (!active) return false;
    time += dt;
    return true;
  }

  double time = 0.0;
  Renderer* renderer;
  bool active = true;
};

// Fixed steps with the remainder carried: the simulation clock sits next to
// the effect's time, and each step moves it by exactly one step length, so
// the fraction of a step left over is carried into the next frame.
class CarriedStepClock {
 public:
  void reset() { clock = 0.0; }
  // The whole steps of `rate` per second due between the clock and `time`:
  // (time - clock) x rate, truncated (the product, not a division by the
  // step length, which loses a step on frames such as 0.7 s at 1000 a
  // second). The clock does not move.
  int dueAtRate(double time, double rate) const;
  // One step of `rate` per second: the clock moves by one step length.
  void stepAtRate(double rate) { clock += 1.0 / rate; }
  // The due steps, the clock moved by each of them.
  int stepsAtRate(double time, double rate);
  // The same with a step length instead of a rate: (time - clock) / step.
  int stepsOfLength(double time, double step);
  double getClock() const { return clock; }

 private:
  double clock = 0.0;
};

// Fixed steps with the remainder dropped: one reference time for a whole
// effect class (a static member of that class), set at its first update.
// When the time has moved more than one step past the reference, the whole
// steps run and the reference becomes the time: the leftover fraction is
// lost.
class DroppedStepClock {
 public:
  int steps(double time, double step);
  // Sets the reference at the class's first update, active or not; later
  // calls do nothing.
  void start(double time);
  void reset() { started = false; }

 private:
  bool started = false;
  double reference = 0.0;
};
