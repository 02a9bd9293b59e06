#include "foundation/Image.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <utility>

#include "foundation/Diagnostics.h"
#include "foundation/FilePaths.h"
#include "foundation/System.h"
#include "foundation/wFile.h"
#include "platform/sys/FileShim.h"
#include "platform/sys/LoadPhases.h"
#include "platform/sys/MessageBox.h"
#include "platform/sys/Signals.h"

extern "C" {
#include <jpeglib.h>
#include <jerror.h>
}

// ---------------------------------------------------------------------------
// libjpeg glue. The library reports errors by calling error_exit, which must
// not return; ours jumps back to the load or save call, which cleans up and
// reports. A load's error first shows the library's message in a box of its
// own; a save keeps the message for its one report, which says what failed.
// Nothing between the jump's origin and its target may own a C++ object with
// a destructor.
namespace {

struct JpegErrorManager {
  jpeg_error_mgr pub;
  jmp_buf returnPoint;
  const char* report;  // "Image::loadJPG - " or "Image::saveJPG - "
  const char* path;    // the picture's file
  bool saving;
  char message[JMSG_LENGTH_MAX];  // a save's error, as the library says it
};

// The library's message followed by the picture's file.
String messageNamingFile(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  return String(text) + ":" + quotedInput(reinterpret_cast<const JpegErrorManager*>(cinfo->err)->path);
}

void jpegErrorExit(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  if (errors->saving) {
    (*cinfo->err->format_message)(cinfo, errors->message);
  } else {
    // Gone before the jump, which would skip its destructor.
    const String text = messageNamingFile(cinfo);
    MessageBoxA(nullptr, text.getChars(), "JPEG Fatal Error", MB_OK | MB_ICONERROR);
  }
  longjmp(errors->returnPoint, 1);
}

// The library's warnings: a damaged picture that still decodes (the library
// passes on only the first of each picture).
void jpegOutputMessage(j_common_ptr cinfo) {
  consoleWarning(String(reinterpret_cast<const JpegErrorManager*>(cinfo->err)->report) + messageNamingFile(cinfo));
}

jpeg_error_mgr* setUpErrors(JpegErrorManager& errors, const char* report, const char* path, bool saving) {
  errors.report = report;
  errors.path = path;
  errors.saving = saving;
  errors.message[0] = '\0';
  jpeg_std_error(&errors.pub);
  errors.pub.error_exit = jpegErrorExit;
  errors.pub.output_message = jpegOutputMessage;
  return &errors.pub;
}

// The data source: the whole file is read through wFile into one buffer at
// the first fill, so pictures may come from the container as well as disk.
struct jpegWFileSource {
  jpeg_source_mgr pub;
  wFile* file;  // owned; closed and deleted by term_source
  JOCTET* buffer;
  boolean startOfFile;
  int32_t fileSize;
  int32_t supplied;
};

const JOCTET endOfImage[2] = {0xFF, JPEG_EOI};

jpegWFileSource* sourceOf(j_decompress_ptr cinfo) { return reinterpret_cast<jpegWFileSource*>(cinfo->src); }

void initSource(j_decompress_ptr cinfo) { sourceOf(cinfo)->startOfFile = TRUE; }

boolean fillInputBuffer(j_decompress_ptr cinfo) {
  jpegWFileSource* src = sourceOf(cinfo);
  int32_t left = src->fileSize - src->supplied;
  if (left > 0) {
    src->file->read(src->buffer, left);
    src->supplied += left;
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = static_cast<size_t>(left);
  } else {
    if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    // A cut-off file ends as if its end-of-image marker were there.
    src->pub.next_input_byte = endOfImage;
    src->pub.bytes_in_buffer = sizeof(endOfImage);
  }
  src->startOfFile = FALSE;
  return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count) {  // NOLINT: the library's signature
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  while (count > static_cast<long>(src->bytes_in_buffer)) {  // NOLINT
    count -= static_cast<long>(src->bytes_in_buffer);        // NOLINT
    (*src->fill_input_buffer)(cinfo);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<size_t>(count);
}

void closeSourceFile(j_decompress_ptr cinfo) {
  jpegWFileSource* src = sourceOf(cinfo);
  if (src == nullptr || src->file == nullptr) return;
  delete src->file;
  src->file = nullptr;
}

void termSource(j_decompress_ptr cinfo) { closeSourceFile(cinfo); }

void installWFileSource(j_decompress_ptr cinfo, const char* path) {
  if (cinfo->src == nullptr) {
    auto* src = static_cast<jpegWFileSource*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(jpegWFileSource)));
    src->file = nullptr;
    cinfo->src = &src->pub;
    src->file = new wFile(path, false);
    src->fileSize = src->file->isOpened() ? std::max(src->file->size(true), 0) : 0;
    src->supplied = 0;
    src->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_large)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, static_cast<size_t>(src->fileSize) + 1));
  }
  jpeg_source_mgr* src = cinfo->src;
  src->init_source = initSource;
  src->fill_input_buffer = fillInputBuffer;
  src->skip_input_data = skipInputData;
  src->resync_to_restart = jpeg_resync_to_restart;
  src->term_source = termSource;
  src->bytes_in_buffer = 0;
  src->next_input_byte = nullptr;
}

// The reasons loadJPG refuses a picture the library itself would decode.
const char* refusal(const jpeg_decompress_struct& cinfo) {
  if (cinfo.image_width > static_cast<JDIMENSION>(Image::maxSide) ||
      cinfo.image_height > static_cast<JDIMENSION>(Image::maxSide) ||
      int64_t(cinfo.image_width) * cinfo.image_height > Image::maxPixels) {
    return "Image::loadJPG - picture too large:";
  }
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
    return "Image::loadJPG - CMYK pictures are not supported:";
  }
  return nullptr;
}

// One decoded scan line into pixels: three components are red, green, blue;
// any other count is grey, taken from the first component.
void storeRow(const JSAMPLE* row, int components, uint32_t* out, JDIMENSION count) {
  if (components == 3) {
    for (JDIMENSION i = 0; i < count; ++i, row += 3) {
      out[i] = 0xFF000000u | uint32_t(row[0]) << 16 | uint32_t(row[1]) << 8 | row[2];
    }
    return;
  }
  for (JDIMENSION i = 0; i < count; ++i, row += components) out[i] = 0xFF000000u | uint32_t(row[0]) * 0x010101u;
}

// Colour and grey pictures are decoded by the library straight into the
// picture's rows in its 32-bit layout: on a little-endian machine the bytes
// of 0xAARRGGBB are blue, green, red, alpha, and the library writes alpha
// 0xFF. Other pictures go through storeRow.
bool decodesToPixels(jpeg_decompress_struct& cinfo) {
#if defined(JCS_EXTENSIONS) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (cinfo.out_color_space == JCS_RGB || cinfo.out_color_space == JCS_GRAYSCALE) {
    cinfo.out_color_space = JCS_EXT_BGRA;
    return true;
  }
#else
  (void)cinfo;
#endif
  return false;
}

// Every row is written before the picture is used: the pixels need no
// clearing first.
void readRowsIntoPixels(jpeg_decompress_struct& cinfo, uint32_t* pixels) {
  const JDIMENSION w = cinfo.output_width;
  const JDIMENSION h = cinfo.output_height;
  auto* rows = static_cast<JSAMPARRAY>(
      (*cinfo.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE, sizeof(JSAMPROW) * h));
  for (JDIMENSION y = 0; y < h; ++y) rows[y] = reinterpret_cast<JSAMPROW>(pixels + size_t(y) * w);
  while (cinfo.output_scanline < h) {
    JDIMENSION y = cinfo.output_scanline;
    if (jpeg_read_scanlines(&cinfo, rows + y, h - y) == 0) ERREXIT(&cinfo, JERR_TOO_LITTLE_DATA);
  }
}

void readRowsPacking(jpeg_decompress_struct& cinfo, uint32_t* pixels) {
  const int components = cinfo.output_components;
  const JDIMENSION w = cinfo.output_width;
  const JDIMENSION h = cinfo.output_height;
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                              w * static_cast<JDIMENSION>(components), 1);
  for (JDIMENSION y = 0; y < h; ++y) {
    if (jpeg_read_scanlines(&cinfo, row, 1) != 1) ERREXIT(&cinfo, JERR_TOO_LITTLE_DATA);
    storeRow(row[0], components, pixels + size_t(y) * w, w);
  }
}

// The library calls its progress monitor once per row group it decodes,
// also while it reads the scans of a progressive picture: a huge picture's
// decoding is a long step that looks at the stop request there.
void lookAtStopRequest(j_common_ptr) { sysHonourStopSignal(); }

StopCheck rowStopCheck{Image::rowsPerStopLook};

PictureLocator& pictureLocator() {
  static PictureLocator locator;
  return locator;
}

// Without a category lookup the picture name is taken as it is, relative to
// the working directory.
bool locatePicture(String& path, const String& name) {
  if (pictureLocator()) return pictureLocator()(path, name);
  return buildFilePath(path, name, "jpg", "Textures");
}

}  // namespace

void setPictureLocator(PictureLocator locator) { pictureLocator() = std::move(locator); }

// ---------------------------------------------------------------------------
// Life and size.

Image::~Image() { adopt(nullptr, 0, 0); }

void Image::create(int newWidth, int newHeight) {
  if (newWidth <= 0 || newHeight <= 0) {
    adopt(nullptr, 0, 0);
    return;
  }
  // Cleared, so a picture that could not be filled never shows stale memory.
  adopt(new uint32_t[size_t(newWidth) * size_t(newHeight)](), newWidth, newHeight);
}

void Image::adopt(uint32_t* newPixels, int newWidth, int newHeight) {
  memNoteHeld(HeldMemory::pictures, (int64_t(newWidth) * newHeight - int64_t(width) * height) * 4);
  delete[] pixels;
  pixels = newPixels;
  width = newWidth;
  height = newHeight;
}

// ---------------------------------------------------------------------------
// JPEG files.

void Image::loadJPG(const char* name) {
  LoadPhases::pause(5);
  String path;
  if (!locatePicture(path, name)) {
    fatalError(String("Image::loadJPG - file not found:") + quotedInput(name));
    return;
  }
  decodeJPG(path.getChars());
}

bool Image::decodeJPG(const char* path) {
  LoadPhases::Scope phase(LoadPhase::picturesDecoded);
  jpeg_decompress_struct cinfo{};
  JpegErrorManager errors;
  uint32_t* volatile decoded = nullptr;
  cinfo.err = setUpErrors(errors, "Image::loadJPG - ", path, false);
  if (setjmp(errors.returnPoint) != 0) {
    closeSourceFile(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    delete[] decoded;
    fatalError(String("Image::loadJPG - first error:") + quotedInput(path));
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_progress_mgr progress{};
  progress.progress_monitor = lookAtStopRequest;
  cinfo.progress = &progress;
  installWFileSource(&cinfo, path);
  jpeg_read_header(&cinfo, TRUE);
  if (const char* reason = refusal(cinfo)) {
    closeSourceFile(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    fatalError(String(reason) + quotedInput(path));
    return false;
  }
  const bool direct = decodesToPixels(cinfo);
  jpeg_start_decompress(&cinfo);
  const JDIMENSION w = cinfo.output_width;
  const JDIMENSION h = cinfo.output_height;
  decoded = new uint32_t[size_t(w) * h];
  if (direct) {
    readRowsIntoPixels(cinfo, decoded);
  } else {
    readRowsPacking(cinfo, decoded);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  adopt(decoded, static_cast<int>(w), static_cast<int>(h));
  return true;
}

namespace {

// A save's one report: the file, and why it was not written.
void reportFailedSave(const String& fileName, const String& why) {
  fatalError(String("Image::saveJPG - couldn't write the picture") + because(why) + ":" + quotedInput(fileName));
}

// The library's error as a save's reason; a write that failed reads as the
// other writers of the program say it.
String saveErrorReason(const JpegErrorManager& errors) {
  return errors.pub.msg_code == JERR_FILE_WRITE ? String("writing to the disk failed") : String(errors.message);
}

}  // namespace

// The picture goes to a temporary file that replaces the old one only once
// it is whole: a failed save keeps the previous picture, and says so in one
// line that names the file and the reason.
void Image::saveJPG(const char* name, int quality) {
  const String fileName = String(name) + ".jpg";
  const size_t rowBytes = size_t(width) * 3;
  auto* rgb = new JSAMPLE[rowBytes * size_t(height) + 1];
  for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
    rgb[i * 3 + 0] = static_cast<JSAMPLE>(pixels[i] >> 16);
    rgb[i * 3 + 1] = static_cast<JSAMPLE>(pixels[i] >> 8);
    rgb[i * 3 + 2] = static_cast<JSAMPLE>(pixels[i]);
  }
  SysReplaceFile out;
  if (!sysBeginReplace(fileName.getChars(), out)) {
    delete[] rgb;
    reportFailedSave(fileName, "the file could not be created");
    return;
  }
  jpeg_compress_struct cinfo{};
  JpegErrorManager errors;
  cinfo.err = setUpErrors(errors, "Image::saveJPG - ", fileName.getChars(), true);
  if (setjmp(errors.returnPoint) != 0) {
    jpeg_destroy_compress(&cinfo);
    sysAbandonReplace(out);
    delete[] rgb;
    reportFailedSave(fileName, saveErrorReason(errors));
    return;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, out.stream);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  for (int y = 0; y < height; ++y) {
    JSAMPROW row = rgb + size_t(y) * rowBytes;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  delete[] rgb;
  if (!sysCommitReplace(out)) reportFailedSave(fileName, "writing to the disk failed");
}

namespace {

// The picture `name` scaled to width x height (-1: its own width / height);
// at its own size it is the decoded picture itself.
RefPtr<Image> loadAtSize(const char* name, int width, int height) {
  RefPtr<Image> picture(new Image);
  picture->loadJPG(name);
  if (width == -1) width = picture->getWidth();
  if (height == -1) height = picture->getHeight();
  if (width == picture->getWidth() && height == picture->getHeight()) return picture;
  RefPtr<Image> scaled(new Image);
  scaled->create(width, height);
  scaled->blitScaledBilinear(*picture, 0, 0, -1, -1);
  return scaled;
}

}  // namespace

RefPtr<Image> loadImage(const char* name, const char* alphaName, int width, int height) {
  RefPtr<Image> result = loadAtSize(name, width, height);
  if (alphaName != nullptr) {
    RefPtr<Image> alpha = loadAtSize(alphaName, result->getWidth(), result->getHeight());
    alpha->toGreyScale();
    result->getAlphaFromGreyScale(alpha.get());
  }
  return result;
}

// ---------------------------------------------------------------------------
// Pixel operations.

void Image::getAlphaFromGreyScale(Image* source) {
  const Image* grey = source != nullptr ? source : this;
  if (grey->width != width || grey->height != height) {
    fatalError("Image::getAlphaFromGreyScale - failed");
    return;
  }
  for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
    pixels[i] = (grey->pixels[i] << 24) | (pixels[i] & 0x00FFFFFFu);
  }
}

void Image::clear(const Color& color) {
  std::fill(pixels, pixels + size_t(width) * size_t(height), color.toARGB());
}

void Image::fillRect(int x, int y, int w, int h, const Color& color) {
  if (int64_t(x) + w <= 0 || int64_t(y) + h <= 0 || x >= width || y >= height) return;
  const int x0 = std::max(x, 0);
  const int y0 = std::max(y, 0);
  const int x1 = static_cast<int>(std::min<int64_t>(int64_t(x) + w, width));
  const int y1 = static_cast<int>(std::min<int64_t>(int64_t(y) + h, height));
  const uint32_t value = color.toARGB();
  for (int j = y0; j < y1; ++j) {
    uint32_t* row = pixels + size_t(j) * size_t(width);
    std::fill(row + x0, row + x1, value);
  }
}

void Image::setPixel(int x, int y, const Color& color) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  pixels[size_t(y) * size_t(width) + size_t(x)] = color.toARGB();
}

void Image::drawLine(int x0, int y0, int x1, int y1, const Color& color) {
  auto outcode = [this](int x, int y) {
    return (x < 0 ? 1 : 0) | (y < 0 ? 2 : 0) | (x > width ? 4 : 0) | (y > height ? 8 : 0);
  };
  if ((outcode(x0, y0) & outcode(x1, y1)) != 0) return;
  const int64_t dx = int64_t(x1) - x0;
  const int64_t dy = int64_t(y1) - y0;
  const int64_t n = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
  if (n == 0) return;
  const float stepX = static_cast<float>(dx) / static_cast<float>(n);
  const float stepY = static_cast<float>(dy) / static_cast<float>(n);
  const uint32_t value = color.toARGB();
  float fx = static_cast<float>(x0);
  float fy = static_cast<float>(y0);
  for (int64_t k = 0; k < n; ++k, fx += stepX, fy += stepY) {
    // Truncation towards zero: anything above -1 lands on column or row 0.
    if (!(fx > -1.0f && fy > -1.0f && fx < static_cast<float>(width) && fy < static_cast<float>(height))) continue;
    const int px = static_cast<int>(fx);
    const int py = static_cast<int>(fy);
    if (px < width && py < height) pixels[size_t(py) * size_t(width) + size_t(px)] = value;
  }
}

bool Image::clipBlit(int x, int y, int w, int h, Span& span) const {
  if (x > width || y > height) return false;
  if (int64_t(x) + w < 0 || int64_t(y) + h < 0) return false;
  span.x0 = std::max(x, 0);
  span.y0 = std::max(y, 0);
  span.x1 = static_cast<int>(std::min<int64_t>(int64_t(x) + w, width));
  span.y1 = static_cast<int>(std::min<int64_t>(int64_t(y) + h, height));
  return span.x0 < span.x1 && span.y0 < span.y1;
}

void Image::blit(const Image& source, int x, int y) {
  Span span{};
  if (!clipBlit(x, y, source.width, source.height, span)) return;
  const size_t count = size_t(span.x1 - span.x0);
  for (int j = span.y0; j < span.y1; ++j) {
    rowStopCheck.step();
    const uint32_t* from = source.pixels + size_t(j - y) * size_t(source.width) + size_t(span.x0 - x);
    std::memcpy(pixels + size_t(j) * size_t(width) + size_t(span.x0), from, count * 4);
  }
}

bool Image::scaledSize(const Image& source, int& w, int& h) const {
  if (w == -1) w = width;
  if (h == -1) h = height;
  return w > 0 && h > 0 && source.width > 0 && source.height > 0;
}

namespace {

// The 16.16 walk over the source shared by both scaled blits.
struct SourceWalk {
  int64_t stepX, stepY, startX, startY;
};

SourceWalk walkFor(int sourceWidth, int sourceHeight, int x, int y, int w, int h) {
  SourceWalk walk{};
  walk.stepX = int64_t(sourceWidth) * 65536 / w;
  walk.stepY = int64_t(sourceHeight) * 65536 / h;
  walk.startX = x < 0 ? walk.stepX * -int64_t(x) : 0;
  walk.startY = y < 0 ? walk.stepY * -int64_t(y) : 0;
  return walk;
}

// a..d are the four neighbours' bytes; the shifts floor, as the products are signed.
int bilinearByte(int a, int b, int c, int d, int fx, int fy) {
  const int top = a + ((fx * (b - a)) >> 16);
  const int bottom = c + ((fx * (d - c)) >> 16);
  return top + (((bottom - top) * fy) >> 16);
}

uint32_t bilinearPixel(const Image& source, int64_t posX, int64_t posY) {
  const int c0 = static_cast<int>(posX >> 16);
  const int r0 = static_cast<int>(posY >> 16);
  const int c1 = std::min(c0 + 1, source.getWidth() - 1);
  const int r1 = std::min(r0 + 1, source.getHeight() - 1);
  const int fx = static_cast<int>(posX & 0xFFFF);
  const int fy = static_cast<int>(posY & 0xFFFF);
  const size_t stride = size_t(source.getWidth());
  const uint32_t* p = source.getPixels();
  const uint32_t a = p[size_t(r0) * stride + size_t(c0)];
  const uint32_t b = p[size_t(r0) * stride + size_t(c1)];
  const uint32_t c = p[size_t(r1) * stride + size_t(c0)];
  const uint32_t d = p[size_t(r1) * stride + size_t(c1)];
  uint32_t result = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    auto byte = [shift](uint32_t v) { return static_cast<int>((v >> shift) & 0xFF); };
    result |= static_cast<uint32_t>(bilinearByte(byte(a), byte(b), byte(c), byte(d), fx, fy)) << shift;
  }
  return result;
}

}  // namespace

void Image::blitScaled(const Image& source, int x, int y, int w, int h) {
  if (!scaledSize(source, w, h)) return;
  if (w == source.width && h == source.height) {
    blit(source, x, y);
    return;
  }
  Span span{};
  if (!clipBlit(x, y, w, h, span)) return;
  const SourceWalk walk = walkFor(source.width, source.height, x, y, w, h);
  int64_t posY = walk.startY;
  for (int j = span.y0; j < span.y1; ++j, posY += walk.stepY) {
    rowStopCheck.step();
    const uint32_t* from = source.pixels + size_t(posY >> 16) * size_t(source.width);
    uint32_t* to = pixels + size_t(j) * size_t(width);
    int64_t posX = walk.startX;
    for (int i = span.x0; i < span.x1; ++i, posX += walk.stepX) to[i] = from[posX >> 16];
  }
}

void Image::blitScaledBilinear(const Image& source, int x, int y, int w, int h) {
  if (!scaledSize(source, w, h)) return;
  if (w == source.width && h == source.height) {
    blit(source, x, y);
    return;
  }
  Span span{};
  if (!clipBlit(x, y, w, h, span)) return;
  const SourceWalk walk = walkFor(source.width, source.height, x, y, w, h);
  int64_t posY = walk.startY;
  for (int j = span.y0; j < span.y1; ++j, posY += walk.stepY) {
    rowStopCheck.step();
    uint32_t* to = pixels + size_t(j) * size_t(width);
    int64_t posX = walk.startX;
    for (int i = span.x0; i < span.x1; ++i, posX += walk.stepX) to[i] = bilinearPixel(source, posX, posY);
  }
}

void Image::toGreyScale() {
  for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
    const uint32_t p = pixels[i];
    const uint32_t g = (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
    pixels[i] = (p & 0xFF000000u) | g << 16 | g << 8 | g;
  }
}

void Image::swap(Image& other) {
  std::swap(pixels, other.pixels);
  std::swap(width, other.width);
  std::swap(height, other.height);
}

Image* Image::clone() const {
  auto* copy = new Image;
  copy->create(width, height);
  copy->blit(*this, 0, 0);
  return copy;
}

Image* Image::halfSize() const {
  auto half = [](uint32_t p) { return (p >> 1) & 0x7F7F7F7Fu; };
  auto* result = new Image;
  result->create(width / 2, height / 2);
  for (int j = 0; j < result->height; ++j) {
    const uint32_t* top = pixels + size_t(2 * j) * size_t(width);
    const uint32_t* bottom = top + width;
    uint32_t* to = result->pixels + size_t(j) * size_t(result->width);
    for (int i = 0; i < result->width; ++i) {
      const uint32_t upper = half(top[2 * i]) + half(top[2 * i + 1]);
      const uint32_t lower = half(bottom[2 * i]) + half(bottom[2 * i + 1]);
      to[i] = half(upper) + half(lower);
    }
  }
  return result;
}
