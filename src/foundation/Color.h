#pragma once
// Color: four float channels, nominally 0..1, packed to A8R8G8B8 for the device.
#include <cstdint>

#include "foundation/Object.h"

class Color : public Object {
 public:
  Color() = default;
  Color(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
  static constexpr int32_t storedBytes = 16;
  explicit Color(StoredRecord s) : r(s.get<float>(0)), g(s.get<float>(4)), b(s.get<float>(8)), a(s.get<float>(12)) {}

  void serialize(wFile& file) override;
  void import(wFile& file) override;

  void set(float red, float green, float blue, float alpha) {
    r = red;
    g = green;
    b = blue;
    a = alpha;
  }
  Color& copyFrom(const Color& other) {
    set(other.r, other.g, other.b, other.a);
    return *this;
  }

  float getR() const { return r; }
  float getG() const { return g; }
  float getB() const { return b; }
  float getA() const { return a; }
  Color& setR(float v) { r = v; return *this; }
  Color& setG(float v) { g = v; return *this; }
  Color& setB(float v) { b = v; return *this; }
  Color& setA(float v) { a = v; return *this; }

  // Each channel times 255, truncated, combined without masking: clamp first
  // when a channel may leave 0..1.
  uint32_t toARGB() const;
  // Channels that are not >= 0 (negative or NaN) become 0, above 1 become 1.
  void clamp();

  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
};
