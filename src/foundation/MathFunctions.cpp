/*
 * Supplies repeatable random numbers from one shared generator state, a sine read from a table,
 * and thin float wrappers over the C library. initMath has to run before fastSin, since the table
 * holds zeros until then. It also reseeds from the clock, so a fixed seed must be set after it.
 */
#include "foundation/MathFunctions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

float sinTable[kSinTableSize];

namespace {
// The C library's rand range differs between platforms (32767 on Windows,
// 2^31 - 1 here), so the system keeps its own generator of that classic
// 15-bit shape.
uint32_t randomState = 1;
}  // namespace

void seedRandom(uint32_t seed) { randomState = seed; }

uint32_t getRandomState() { return randomState; }

int nextRandom() {
  randomState = randomState * 214013u + 2531011u;
  return static_cast<int>((randomState >> 16) & 0x7FFFu);
}

void initMath() {
  seedRandom(static_cast<uint32_t>(std::time(nullptr)));
  for (int i = 0; i < kSinTableSize; ++i) {
    // Entry i is the sine of i/65536 of a turn: entry 16384 is a quarter turn, 1.
    sinTable[i] = static_cast<float>(std::sin(static_cast<double>(i) / 65536.0 * static_cast<double>(kTwoPi)));
  }
}

float randomFloat() { return static_cast<float>(nextRandom()) / 32767.0f; }

int randomInt(int n) {
  if (n <= 1) return 0;
  if (n < 32767) return nextRandom() % n;
  int64_t sum = 0;
  int64_t power = 1;
  // Each draw adds a digit in base 32767 until the range covers n: 100000 takes two draws. The
  // largest n takes three, whose sum still fits 64 bits.
  while (power < n) {
    sum += static_cast<int64_t>(nextRandom()) * power;
    power *= 32767;
  }
  return static_cast<int>(sum % n);
}

float fastSin(float x) {
  float angle = positiveModulo(x, kTwoPi);
  float scaled = angle * 65536.0f / kTwoPi;
  // A tiny negative x such as -1e-9 rounds up to the whole period and scales to 65536, one past
  // the table's end.
  if (!(scaled >= 0.0f && scaled < 65536.0f)) return sinTable[0];  // full period or not a number
  return sinTable[static_cast<int>(scaled)];
}

float fastCos(float x) { return static_cast<float>(std::sin(static_cast<double>(x + 1.5707964f))); }
float arcCos(float x) { return std::acos(x); }
float arcSin(float x) { return std::asin(x); }
float arcTan2(float y, float x) { return std::atan2(y, x); }
float squareRoot(float x) { return std::sqrt(x); }
int absInt(int x) { return std::abs(x); }
float absFloat(float x) { return x < 0.0f ? -x : x; }
float absFloor(float x) { return std::floor(absFloat(x)); }

float signedFraction(float x) {
  float magnitude = absFloat(x);
  float fraction = magnitude - std::floor(magnitude);
  return x < 0.0f ? -fraction : fraction;
}

float ieeeQuotient(float x, float y) {
  if (y != 0.0f) return x / y;
  if (x == 0.0f || std::isnan(x)) return std::numeric_limits<float>::quiet_NaN();
  // copysign reads the sign a zero carries, which a comparison cannot see: -2 / -0 gives -infinity
  // * -1 = +infinity.
  return std::copysign(std::numeric_limits<float>::infinity(), x) * std::copysign(1.0f, y);
}

float positiveModulo(float x, float period) {
  // The fraction keeps the sign of x: -1 with period 4 gives -0.25, then -1, and adding the period
  // makes 3.
  float r = period * signedFraction(x / period);
  return r < 0.0f ? r + period : r;
}

uint32_t floatBits(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, 4);
  return bits;
}
