// The JPEG fuzz target's size filter: it sees the size the decoder will
// decode, not bytes elsewhere in the file that look like a frame header.
#include "support/FuzzJpegHeader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// After the project's headers: the library defines TRUE and FALSE as macros.
extern "C" {
#include <jpeglib.h>
}

namespace {

using Bytes = std::vector<uint8_t>;

// A small baseline picture, with an APP1 segment before its frame when
// `app1` is not empty (where cameras keep a thumbnail).
Bytes encode(int width, int height, const Bytes& app1 = {}) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long length = 0;  // NOLINT: the library's type
  jpeg_mem_dest(&cinfo, &buffer, &length);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  if (!app1.empty()) jpeg_write_marker(&cinfo, JPEG_APP0 + 1, app1.data(), static_cast<unsigned>(app1.size()));
  std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3, 128);
  for (int y = 0; y < height; ++y) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes bytes(buffer, buffer + length);
  free(buffer);  // NOLINT: allocated by the library
  return bytes;
}

// Where the segment of the marker starts: segments are walked by their
// lengths, so a thumbnail inside one is passed over.
size_t segmentOf(const Bytes& bytes, uint8_t marker) {
  size_t at = 2;
  while (at + 4 <= bytes.size() && bytes[at] == 0xFF) {
    if (bytes[at + 1] == marker) return at;
    at += 2 + (size_t(bytes[at + 2]) << 8 | bytes[at + 3]);
  }
  ADD_FAILURE() << "no marker " << int(marker);
  return 0;
}

// The picture's own frame header claims another size.
Bytes claiming(Bytes bytes, int width, int height) {
  const size_t frame = segmentOf(bytes, 0xC0);
  bytes[frame + 5] = static_cast<uint8_t>(height >> 8);
  bytes[frame + 6] = static_cast<uint8_t>(height);
  bytes[frame + 7] = static_cast<uint8_t>(width >> 8);
  bytes[frame + 8] = static_cast<uint8_t>(width);
  return bytes;
}

// Quantisation values that read as a frame header of a small picture,
// before the real frame of a large one (the shape of a slow fuzz input).
Bytes frameLookalikeInTable() {
  Bytes bytes = claiming(encode(16, 16), 4096, 2048);
  const size_t values = segmentOf(bytes, 0xDB) + 5;
  const uint8_t lookalike[] = {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10};
  for (size_t i = 0; i < sizeof lookalike; ++i) bytes[values + i] = lookalike[i];
  return bytes;
}

TEST(FuzzJpegHeader, FilterSeesTheSizeTheDecoderDecodes) {
  const Bytes thumbnail = encode(16, 16);
  const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  const Bytes plain = encode(40, 24);
  const struct {
    const char* name;
    Bytes bytes;
    bool sized;
    uint32_t width, height;
    bool cheap;
  } cases[] = {
      {"small picture", plain, true, 40, 24, true},
      {"one mebipixel", claiming(plain, 1024, 1024), true, 1024, 1024, true},
      {"just past it", claiming(plain, 1025, 1024), true, 1025, 1024, false},
      {"frame look-alike in a table", frameLookalikeInTable(), true, 4096, 2048, false},
      {"thumbnail before the frame", claiming(encode(40, 24, thumbnail), 4096, 4096), true, 4096, 4096, false},
      {"refused for its size unread", claiming(plain, 60000, 60000), true, 60000, 60000, true},
      {"cut inside the header", Bytes(plain.begin(), plain.begin() + 30), false, 0, 0, true},
      {"not a JPEG", png, false, 0, 0, true},
      {"empty", {}, false, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t width = 0, height = 0;
    EXPECT_EQ(fuzzJpegFrameSize(c.bytes.data(), c.bytes.size(), width, height), c.sized);
    if (c.sized) {
      EXPECT_EQ(width, c.width);
      EXPECT_EQ(height, c.height);
    }
    EXPECT_EQ(fuzzJpegCheapToDecode(c.bytes.data(), c.bytes.size()), c.cheap);
  }
}

}  // namespace
