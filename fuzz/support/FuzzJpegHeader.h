#pragma once
// The size a JPEG picture really has, as the decoder will see it: read by
// the library's own header pass, so bytes inside other segments that look
// like a frame header (a quantisation table, a thumbnail in an APP segment)
// are not taken for it.
#include <cstddef>
#include <cstdint>

// False when the header pass fails (the decoder then fails as early).
bool fuzzJpegFrameSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height);

// Whether decoding the input costs a fuzzing run little: its header fails,
// it is refused for its size before any pixel is decoded, or it holds at
// most 2^20 pixels. Larger pictures take a second or more each and teach
// the fuzzer nothing new.
bool fuzzJpegCheapToDecode(const uint8_t* data, size_t size);
