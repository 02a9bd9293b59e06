#include "scene/Timer.h"

#include "foundation/MathFunctions.h"
#include "foundation/wFile.h"

float Timer::getFraction() {
  if (!running) return lastFraction;
  // A cycle of no length (a damaged or hand-made file) is not divided by: a
  // looping timer stands still at its last fraction, a non-looping one is at
  // its end.
  if (cycleInterval == 0.0f) {
    if (!loop) lastFraction = 0.9999999f;
    return lastFraction;
  }
  float f = static_cast<float>((currentTime - startTime) / static_cast<double>(cycleInterval));
  if (loop) {
    f = signedFraction(f);
  } else if (f > 1.0f) {
    f = 0.9999999f;
  }
  lastFraction = f;
  return f;
}

void Timer::serialize(wFile& file) {
  name.serialize(file);
  writeFlag(file, loop);
  file.write(&cycleInterval, 4);
}

void Timer::import(wFile& file) {
  name.import(file);
  loop = readFlag(file);
  file.read(&cycleInterval, 4);
}
