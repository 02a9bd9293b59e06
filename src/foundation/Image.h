#pragma once
// Image: the in-memory picture, 32-bit pixels 0xAARRGGBB, top row first, no
// gap between rows. Textures fill it and read it back, effects draw into it,
// screenshots are written from it. JPEG pictures are read through wFile (so
// they may come from the container) and written with libjpeg.
//
// The blits and halfSize work in integers: 16.16 fixed-point positions and
// steps, per-byte masks.
#include <cstdint>
#include <functional>

#include "foundation/Color.h"
#include "foundation/Object.h"
#include "foundation/RefPtr.h"
#include "foundation/String.h"

class Image : public Object {
 public:
  // Largest picture loadJPG accepts: each side, and all pixels together
  // (128 MiB of pixels). Larger files are refused before decoding, so a
  // small damaged file cannot make the decoder claim gigabytes.
  static constexpr int32_t maxSide = 16384;
  static constexpr int64_t maxPixels = int64_t(1) << 25;
  // Copying or scaling a huge picture (into a texture, say) is a long step:
  // the copies look at the stop request every rowsPerStopLook rows.
  static constexpr int rowsPerStopLook = 64;

  Image() = default;
  ~Image() override;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Drops the old pixels and makes width x height new ones, all 0. A size
  // that is not positive leaves the image empty.
  void create(int width, int height);

  // Replaces the contents by the picture `name` of the texture directory.
  // On any failure the report is made and the image keeps its contents.
  void loadJPG(const char* name);
  // The decoding step of loadJPG on a complete path: true on success.
  bool decodeJPG(const char* path);
  // Writes name + ".jpg" (no path building), quality 0-100, replacing the
  // file only once the picture is whole.
  void saveJPG(const char* name, int quality);

  // Alpha of every pixel = low byte of the same pixel of the source (null:
  // this image). The sizes must agree.
  void getAlphaFromGreyScale(Image* source);

  void clear(const Color& color);
  void fillRect(int x, int y, int width, int height, const Color& color);
  void setPixel(int x, int y, const Color& color);
  void drawLine(int x0, int y0, int x1, int y1, const Color& color);

  void blit(const Image& source, int x, int y);
  // width / height -1: this image's width / height.
  void blitScaled(const Image& source, int x, int y, int width, int height);
  void blitScaledBilinear(const Image& source, int x, int y, int width, int height);

  void toGreyScale();
  // Exchanges the pixels and sizes of the two images: a picture handed on
  // whole where a copy would change nothing.
  void swap(Image& other);
  // New images the caller owns.
  Image* clone() const;
  Image* halfSize() const;

  uint32_t* getPixels() const { return pixels; }
  int getWidth() const { return width; }
  int getHeight() const { return height; }

 private:
  // The destination rectangle of a blit of size w x h at (x, y), clipped to
  // this image; false when nothing is drawn.
  struct Span {
    int x0, y0, x1, y1;
  };
  bool clipBlit(int x, int y, int w, int h, Span& span) const;
  // Scaled blits: resolves the -1 sizes; false when nothing is drawn.
  bool scaledSize(const Image& source, int& w, int& h) const;
  void adopt(uint32_t* newPixels, int newWidth, int newHeight);

  uint32_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};

// Loads the colour picture `name` and, when alphaName is given, takes the
// alpha from the grey of that picture; both are scaled to width x height
// (-1: the colour picture's own width / height).
RefPtr<Image> loadImage(const char* name, const char* alphaName, int width, int height);

// Where loadJPG finds a named picture: fills the path and says whether the
// file is there. The default looks in the texture directory; tests point it
// elsewhere. An empty function restores the default.
using PictureLocator = std::function<bool(String& path, const String& name)>;
void setPictureLocator(PictureLocator locator);
