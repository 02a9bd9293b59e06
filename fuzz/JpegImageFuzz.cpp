// JPEG pictures through Image: any file decodes into a whole opaque picture
// or is refused with the picture left as it was; nothing is read outside
// the file and nothing leaks on any error path.
#include <cstdint>
#include <string>

#include "foundation/Image.h"
#include "support/FuzzJpegHeader.h"
#include "support/FuzzSupport.h"

namespace {

// Started on files alone, the target runs each of them once, whole: real
// pictures up to the reader's own limits, which fuzzing leaves out.
bool wholeFiles = false;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzSetUp();
  wholeFiles = fuzzGivenFilesOnly(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!wholeFiles && (size > (1 << 20) || !fuzzJpegCheapToDecode(data, size))) return 0;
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
