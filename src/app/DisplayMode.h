#pragma once
// DisplayMode: one entry of the start dialog's resolution list, copied by
// value. Windowed sizes have the default format (32 bits with alpha) and
// the default refresh rate 0.
#include <cstdint>

#include "rendering/TextureFormat.h"

class DisplayMode {
 public:
  DisplayMode() = default;
  DisplayMode(int32_t w, int32_t h) : width(w), height(h) {}
  DisplayMode(int32_t w, int32_t h, const TextureFormat& modeFormat, int32_t rate)
      : width(w), height(h), format(modeFormat), refreshRate(rate) {}

  int32_t width = 0;
  int32_t height = 0;
  TextureFormat format;
  int32_t refreshRate = 0;
};
