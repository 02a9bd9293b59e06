// JPEG pictures through Image: any file decodes into a whole opaque picture
// or is refused with the picture left as it was; nothing is read outside
// the file and nothing leaks on any error path.
#include <cstdint>
#include <string>

#include "foundation/Image.h"
#include "support/FuzzSupport.h"

namespace {

// The frame size a JPEG claims in its first start-of-frame marker, or
// false when the bytes hold none before the data ends.
bool claimedSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height) {
  for (size_t i = 0; i + 8 < size; ++i) {
    uint8_t marker = data[i + 1];
    bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (data[i] != 0xFF || !startOfFrame) continue;
    height = uint32_t(data[i + 5]) << 8 | data[i + 6];
    width = uint32_t(data[i + 7]) << 8 | data[i + 8];
    return true;
  }
  return false;
}

// Pictures within the decoder's limits but of millions of pixels take the
// fuzzer a second each and teach it nothing new: they are left to the tests.
bool isCheapToDecode(const uint8_t* data, size_t size) {
  uint32_t width = 0, height = 0;
  if (!claimedSize(data, size, width, height)) return true;
  uint64_t pixels = uint64_t(width) * height;
  bool refusedUnread = width > uint32_t(Image::maxSide) || height > uint32_t(Image::maxSide) ||
                       pixels > uint64_t(Image::maxPixels);
  return refusedUnread || pixels <= (1u << 20);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20) || !isCheapToDecode(data, size)) return 0;
  std::string path = fuzzScratch() + "picture.jpg";
  fuzzWriteFile(path, data, size);

  Image picture;
  picture.create(3, 2);
  picture.getPixels()[5] = 0x12345678u;
  bool decoded = picture.decodeJPG(path.c_str());
  if (!decoded) {
    FUZZ_CHECK(picture.getWidth() == 3 && picture.getHeight() == 2 && picture.getPixels()[5] == 0x12345678u);
    fuzzResetState();
    return 0;
  }
  int width = picture.getWidth();
  int height = picture.getHeight();
  FUZZ_CHECK(width > 0 && height > 0 && width <= Image::maxSide && height <= Image::maxSide);
  FUZZ_CHECK(picture.getPixels() != nullptr);
  for (int64_t i = 0; i < int64_t(width) * height; ++i) FUZZ_CHECK(picture.getPixels()[i] >> 24 == 0xFF);

  // What a texture does next: halve it and scale it into another size.
  Image* half = picture.halfSize();
  if (half != nullptr) {
    FUZZ_CHECK(half->getWidth() <= (width + 1) / 2 && half->getHeight() <= (height + 1) / 2);
    delete half;
  }
  Image scaled;
  scaled.create(7, 5);
  scaled.blitScaledBilinear(picture, 0, 0, -1, -1);
  fuzzResetState();
  return 0;
}
