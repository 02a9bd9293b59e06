#pragma once
// Colour checks on a frame the drawer fixture read back, for drawers whose
// pictures are told apart by colour: whether some pixel of a region is
// clearly red, green or blue (that channel high and well above the other
// two). Header-only.
#include "support/DrawerFixture.h"

enum class Primary { red, green, blue };

struct ColourProbe {
  Region where;
  Primary colour;
  bool present;  // false: no pixel of the region is clearly of that colour
};

namespace frameColours {
constexpr int kHigh = 96;
constexpr int kMargin = 48;

inline int channel(uint32_t rgb, int c) { return static_cast<int>((rgb >> (16 - 8 * c)) & 0xFF); }

inline bool clearly(uint32_t rgb, Primary colour) {
  const int c = static_cast<int>(colour);
  const int value = channel(rgb, c);
  return value >= kHigh && value >= channel(rgb, (c + 1) % 3) + kMargin && value >= channel(rgb, (c + 2) % 3) + kMargin;
}
}  // namespace frameColours

inline bool showsColour(const Frame& frame, const Region& r, Primary colour) {
  const TargetPixels& target = frame.pixels();
  const int x0 = static_cast<int>(r.left * static_cast<float>(target.width));
  const int x1 = static_cast<int>(r.right * static_cast<float>(target.width));
  const int y0 = static_cast<int>(r.top * static_cast<float>(target.height));
  const int y1 = static_cast<int>(r.bottom * static_cast<float>(target.height));
  for (int y = y0; y < y1 && y < target.height; ++y) {
    for (int x = x0; x < x1 && x < target.width; ++x) {
      if (frameColours::clearly(target.at(x, y), colour)) return true;
    }
  }
  return false;
}

inline bool holds(const Frame& frame, const ColourProbe& probe) {
  return showsColour(frame, probe.where, probe.colour) == probe.present;
}

inline std::string describe(const ColourProbe& probe) {
  static const char* const names[] = {"red", "green", "blue"};
  return std::string(probe.where.name) + (probe.present ? " shows " : " shows no ") +
         names[static_cast<int>(probe.colour)];
}
