#include "foundation/Color.h"

#include "foundation/wFile.h"

namespace {
// Channel times 255, truncated toward zero, as the bits of an int32; values
// an int32 cannot hold saturate instead of overflowing.
uint32_t channelBits(float channel) {
  float scaled = channel * 255.0f;
  if (!(scaled > -2147483648.0f)) return 0x80000000u;  // NaN and very negative
  if (scaled >= 2147483647.0f) return 0x7FFFFFFFu;
  return static_cast<uint32_t>(static_cast<int32_t>(scaled));
}
}  // namespace

uint32_t Color::toARGB() const {
  return (channelBits(a) << 24) | (channelBits(r) << 16) | (channelBits(g) << 8) | channelBits(b);
}

void Color::clamp() {
  float* channels[] = {&r, &g, &b, &a};
  for (float* c : channels) {
    if (!(*c >= 0.0f)) *c = 0.0f;
    if (*c > 1.0f) *c = 1.0f;
  }
}

void Color::serialize(wFile& file) {
  file.write(&r, 4);
  file.write(&g, 4);
  file.write(&b, 4);
  file.write(&a, 4);
}

void Color::import(wFile& file) {
  file.read(&r, 4);
  file.read(&g, 4);
  file.read(&b, 4);
  file.read(&a, 4);
}
