#include "platform/d3d8/FormatInfo.h"

namespace {


const FormatInfo kFormats[] = {
    {D3DFMT_A8R8G8B8, 4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, true, false, false, 8},
    // X formats: the X byte or bit is kept in memory but never read as alpha.
    {D3DFMT_X8R8G8B8, 4, GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, true, false, false, 8},
    {D3DFMT_R8G8B8, 3, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, true, false, false, 8},
    {D3DFMT_R5G6B5, 2, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, true, false, false, 5},
    {D3DFMT_X1R5G5B5, 2, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, true, false, false, 5},
    {D3DFMT_A1R5G5B5, 2, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, true, false, false, 5},
    {D3DFMT_A4R4G4B4, 2, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, true, false, false, 4},
    {D3DFMT_X4R4G4B4, 2, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, true, false, false, 4},
    {D3DFMT_L8, 1, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE}, false, false, false, 8},
    {D3DFMT_A8, 1, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}, false, false, false, 8},
    // Signed bump formats: du in the low byte/word, dv above it.
    {D3DFMT_V8U8, 2, GL_RG8_SNORM, GL_RG, GL_BYTE, {GL_RED, GL_GREEN, GL_ONE, GL_ONE}, false, false, false, 7},
    {D3DFMT_V16U16, 4, GL_RG16_SNORM, GL_RG, GL_SHORT, {GL_RED, GL_GREEN, GL_ONE, GL_ONE}, false, false, false, 15},
    {D3DFMT_Q8W8V8U8, 4, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, false, false, false, 7},
    // Mixed signed and unsigned channels GL cannot store as they are: they
    // go up widened to du, dv, luminance in 16-bit signed channels.
    {D3DFMT_L6V5U5, 2, GL_RGBA16_SNORM, GL_RGBA, GL_SHORT, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, false, false, false, 4},
    {D3DFMT_X8L8V8U8, 4, GL_RGBA16_SNORM, GL_RGBA, GL_SHORT, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, false, false, false, 7},
    // D16 keeps its name and its 16-bit units for the caller, but GL holds it
    // in 24 bits, as Direct3D drivers often did: a 16-bit GL buffer lets a
    // driver (softpipe) round the stored and the incoming depth of one
    // surface apart, and a second pass over it then fails LESSEQUAL.
    {D3DFMT_D16, 2, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, {GL_RED, GL_RED, GL_RED, GL_ONE}, false, true, false, 0},
    {D3DFMT_D24X8, 4, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, {GL_RED, GL_RED, GL_RED, GL_ONE}, false, true, false, 0},
    {D3DFMT_D24S8, 4, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {GL_RED, GL_RED, GL_RED, GL_ONE}, false, true, true, 0},
    {D3DFMT_D32, 4, GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, {GL_RED, GL_RED, GL_RED, GL_ONE}, false, true, false, 0},
};

}  // namespace

const FormatInfo* findFormat(D3DFORMAT format) {
  for (const FormatInfo& info : kFormats) {
    if (info.format == format) return &info;
  }
  return nullptr;
}

bool isDisplayFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8R8G8B8:
    case D3DFMT_R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
      return true;
    default:
      return false;
  }
}

bool isDepthFormat(D3DFORMAT format) {
  const FormatInfo* info = findFormat(format);
  return info != nullptr && info->depth;
}

bool isWidenedBumpFormat(D3DFORMAT format) { return format == D3DFMT_L6V5U5 || format == D3DFMT_X8L8V8U8; }

namespace {

// A signed field of `bits` bits (two's complement) as a 16-bit signed norm.
int16_t signedNorm(uint32_t field, int bits) {
  const int32_t half = 1 << (bits - 1);
  int32_t value = static_cast<int32_t>(field & ((1u << bits) - 1));
  if (value >= half) value -= 2 * half;
  if (value < -(half - 1)) value = -(half - 1);
  return static_cast<int16_t>(value * 32767 / (half - 1));
}

int16_t unsignedNorm(uint32_t field, int bits) {
  const int32_t top = (1 << bits) - 1;
  return static_cast<int16_t>(static_cast<int32_t>(field & static_cast<uint32_t>(top)) * 32767 / top);
}

}  // namespace

void widenBumpRow(D3DFORMAT format, const uint8_t* source, UINT width, int16_t* destination) {
  for (UINT x = 0; x < width; ++x) {
    int16_t* out = destination + 4 * x;
    if (format == D3DFMT_L6V5U5) {
      const uint32_t p = static_cast<uint32_t>(source[2 * x]) | static_cast<uint32_t>(source[2 * x + 1]) << 8;
      out[0] = signedNorm(p, 5);
      out[1] = signedNorm(p >> 5, 5);
      out[2] = unsignedNorm(p >> 10, 6);
    } else {
      out[0] = signedNorm(source[4 * x], 8);
      out[1] = signedNorm(source[4 * x + 1], 8);
      out[2] = unsignedNorm(source[4 * x + 2], 8);
    }
    out[3] = 32767;
  }
}

UINT rowPitch(const FormatInfo& info, UINT width) { return (info.bytesPerPixel * width + 3u) & ~3u; }
