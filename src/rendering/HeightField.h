#pragma once
// The height of a picture's pixels as the normal and du/dv maps read it:
// the mean of red, green and blue from 0 to 1, neighbours wrapping around
// at all four edges.
#include <cstdint>

#include "foundation/Image.h"

class HeightField {
 public:
  explicit HeightField(const Image& picture)
      : pixels(picture.getPixels()), width(picture.getWidth()), height(picture.getHeight()) {}

  float at(int x, int y) const {
    x = ((x % width) + width) % width;
    y = ((y % height) + height) % height;
    const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
    return (float((p >> 16) & 0xFF) / 255.0f + float((p >> 8) & 0xFF) / 255.0f + float(p & 0xFF) / 255.0f) / 3.0f;
  }
  int getWidth() const { return width; }
  int getHeight() const { return height; }

 private:
  const uint32_t* pixels;
  int width;
  int height;
};
