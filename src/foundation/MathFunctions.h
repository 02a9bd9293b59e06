#pragma once
// The free math functions: random numbers, the table sine and the float
// helpers the string conversions, the animation code and the effects use.
#include <cstdint>

constexpr int kSinTableSize = 65536;
constexpr float kTwoPi = 6.2831855f;
extern float sinTable[kSinTableSize];

// Seeds the random generator with the current time and fills the sine table.
void initMath();
// Seeds the random generator (tests use a fixed seed).
void seedRandom(uint32_t seed);
// The generator's state: seedRandom(getRandomState()) later repeats the
// numbers that follow now.
uint32_t getRandomState();
// The generator's next integer, 0 to 32767 inclusive, on every platform.
int nextRandom();

float randomFloat();
int randomInt(int n);

float fastSin(float x);
float fastCos(float x);
float arcCos(float x);
float arcSin(float x);
float arcTan2(float y, float x);
float squareRoot(float x);
int absInt(int x);
float absFloat(float x);
float absFloor(float x);
float signedFraction(float x);
// x / y as IEEE arithmetic gives it, a divisor of 0 included (an infinity
// signed as x times y, or NaN for 0 / 0), without dividing by zero: for the
// formulas whose quotient by zero has a meaning.
float ieeeQuotient(float x, float y);
float positiveModulo(float x, float period);
uint32_t floatBits(float x);
