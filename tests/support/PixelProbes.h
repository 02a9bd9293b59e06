#pragma once
// Region probes for pixel tests of drawers: a rectangle of the target, in
// fractions of its size, and what it must show, loose enough for any
// correct rasteriser. Header-only.
#include <cstdint>
#include <cstdio>
#include <string>

#include "support/DevicePixels.h"

enum class Shows {
  lit,       // some pixel has a channel above kLit
  clear,     // every pixel lies within kNear of the clear colour
  red,       // some pixel is clearly red (the channel high, well above the others)
  green,
  blue,
  noRed,     // no pixel is clearly red
  noGreen,
  noBlue,
};

struct Probe {
  float x0, y0, x1, y1;
  Shows shows;
};

namespace probes {
constexpr int kLit = 48;
constexpr int kNear = 12;
constexpr int kHigh = 96;
constexpr int kMargin = 48;

inline int channel(uint32_t rgb, int c) { return static_cast<int>((rgb >> (16 - 8 * c)) & 0xFF); }

inline bool dominant(uint32_t rgb, int c) {
  int value = channel(rgb, c);
  if (value < kHigh) return false;
  for (int other = 0; other < 3; ++other) {
    if (other != c && value < channel(rgb, other) + kMargin) return false;
  }
  return true;
}

inline bool near(uint32_t rgb, uint32_t clearRgb) {
  for (int c = 0; c < 3; ++c) {
    int d = channel(rgb, c) - channel(clearRgb, c);
    if (d > kNear || d < -kNear) return false;
  }
  return true;
}
}  // namespace probes

// Empty when the probe holds, else what was wrong.
inline std::string checkProbe(const TargetPixels& pixels, const Probe& probe, uint32_t clearRgb) {
  if (pixels.rgb.empty()) return "no pixels read";
  const int x0 = static_cast<int>(probe.x0 * static_cast<float>(pixels.width));
  const int y0 = static_cast<int>(probe.y0 * static_cast<float>(pixels.height));
  const int x1 = static_cast<int>(probe.x1 * static_cast<float>(pixels.width));
  const int y1 = static_cast<int>(probe.y1 * static_cast<float>(pixels.height));
  bool any = false;
  bool all = true;
  uint32_t first = 0;
  bool firstSet = false;
  for (int y = y0; y < y1 && y < pixels.height; ++y) {
    for (int x = x0; x < x1 && x < pixels.width; ++x) {
      uint32_t rgb = pixels.at(x, y);
      bool hit = false;
      switch (probe.shows) {
        case Shows::lit: hit = probes::channel(rgb, 0) > probes::kLit || probes::channel(rgb, 1) > probes::kLit ||
                               probes::channel(rgb, 2) > probes::kLit;
          break;
        case Shows::clear: hit = probes::near(rgb, clearRgb); break;
        case Shows::red: hit = probes::dominant(rgb, 0); break;
        case Shows::green: hit = probes::dominant(rgb, 1); break;
        case Shows::blue: hit = probes::dominant(rgb, 2); break;
        case Shows::noRed: hit = !probes::dominant(rgb, 0); break;
        case Shows::noGreen: hit = !probes::dominant(rgb, 1); break;
        case Shows::noBlue: hit = !probes::dominant(rgb, 2); break;
      }
      any = any || hit;
      if (!hit && !firstSet) {
        first = rgb;
        firstSet = true;
      }
      all = all && hit;
    }
  }
  const bool everyPixel = probe.shows == Shows::clear || probe.shows == Shows::noRed ||
                          probe.shows == Shows::noGreen || probe.shows == Shows::noBlue;
  if (everyPixel ? all : any) return std::string();
  char text[96];
  std::snprintf(text, sizeof text, "region (%.2f %.2f %.2f %.2f) fails, e.g. pixel %06X",
                static_cast<double>(probe.x0), static_cast<double>(probe.y0), static_cast<double>(probe.x1),
                static_cast<double>(probe.y1), static_cast<unsigned>(first));
  return text;
}
