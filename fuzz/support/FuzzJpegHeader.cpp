/*
 * Runs libjpeg's header pass over a memory buffer to learn the picture's width and height, then
 * judges from them whether a full decode is affordable. A fatal error callback must not return to
 * libjpeg, so a setjmp/longjmp pair turns such errors into a false result.
 */
#include "support/FuzzJpegHeader.h"

#include <csetjmp>
#include <cstdio>

#include "foundation/Image.h"

extern "C" {
#include <jpeglib.h>
}

namespace {

struct HeaderErrors {
  jpeg_error_mgr pub;
  jmp_buf returnPoint;
};

// The cast holds because pub is the first member of HeaderErrors, so both share one address.
void leaveHeaderPass(j_common_ptr cinfo) { longjmp(reinterpret_cast<HeaderErrors*>(cinfo->err)->returnPoint, 1); }

void ignoreMessage(j_common_ptr, int) {}

}  // namespace

bool fuzzJpegFrameSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height) {
  jpeg_decompress_struct cinfo{};
  HeaderErrors errors;
  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = leaveHeaderPass;
  errors.pub.emit_message = ignoreMessage;
  if (setjmp(errors.returnPoint) != 0) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));  // NOLINT: the library's type
  jpeg_read_header(&cinfo, TRUE);
  width = cinfo.image_width;
  height = cinfo.image_height;
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool fuzzJpegCheapToDecode(const uint8_t* data, size_t size) {
  uint32_t width = 0, height = 0;
  if (!fuzzJpegFrameSize(data, size, width, height)) return true;
  const uint64_t pixels = uint64_t(width) * height;
  // 1024 x 1024 is exactly 2^20 pixels and passes; 1025 x 1024 does not, unless the Image limits
  // refuse it.
  const bool refusedUnread = width > uint32_t(Image::maxSide) || height > uint32_t(Image::maxSide) ||
                             pixels > uint64_t(Image::maxPixels);
  return refusedUnread || pixels <= (uint64_t(1) << 20);
}
