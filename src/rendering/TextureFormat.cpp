/*
 * Resolves a wanted format to an index into the table of Direct3D formats, and converts pixels to
 * and from surfaces of that format. The setters only record wishes; getFormat weighs them against
 * the global support flags on every call, and both copy functions call it. A flag that changes
 * between making a surface and copying to it therefore changes the pixel layout the copy assumes.
 */
#include "rendering/TextureFormat.h"

#include <cstddef>
#include <cstring>

#include "foundation/Diagnostics.h"
#include "foundation/Image.h"
#include "foundation/String.h"
#include "platform/sys/Signals.h"

// The position in this table is the format index that the support flags, fallbackOf and
// FormatIndex also use, so all four must keep the same order.
const D3DFORMAT textureFormatTable[textureFormatCount] = {
    D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_R5G6B5, D3DFMT_R8G8B8,  D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8,
    D3DFMT_V8U8,     D3DFMT_L6V5U5,   D3DFMT_V16U16, D3DFMT_X8L8V8U8, D3DFMT_D16,      D3DFMT_D32,
    D3DFMT_D15S1,    D3DFMT_D24S8,    D3DFMT_D24X8,  D3DFMT_D24X4S4,
};

bool textureFormatSupported[textureFormatCount] = {
    true, true, true, true, true, true, true, true, true, true, false, false, false, false, false, false,
};

TextureFormat defaultTextureFormat;

namespace {

// Where each format falls back to when the device does not take it. The
// colour formats form one cycle that gives up alpha after A1R5G5B5; V8U8 and
// V16U16 point at each other; a depth format has no fallback.
const int fallbackOf[textureFormatCount] = {4, 0, 0, 2, 3, 1, 8, 6, 6, 7, 10, 11, 12, 13, 14, 15};

// Every candidate is tested at most this often before giving up.
constexpr int candidateTests = 17;

// Names positions in textureFormatTable. FirstDepth is 10, so 0 to 5 are colour, 6 to 9 bump and
// 10 to 15 depth; the range tests below rely on that grouping.
enum FormatIndex {
  X1R5G5B5, A1R5G5B5, R5G6B5, R8G8B8, X8R8G8B8, A8R8G8B8,
  V8U8, L6V5U5, V16U16, X8L8V8U8,
  FirstDepth,
};

}  // namespace

void TextureFormat::set15Bit(bool withAlpha) {
  bits = 15;
  alpha = withAlpha;
}

void TextureFormat::set32Bit(bool withAlpha) {
  bits = 32;
  alpha = withAlpha;
}

// Alpha is cleared because firstCandidate knows no 16-bit format with alpha and would return -1,
// and a new TextureFormat starts with alpha on.
void TextureFormat::set16Bit() {
  bits = 16;
  alpha = false;
}

void TextureFormat::set24Bit() {
  bits = 24;
  alpha = false;
}

// Clears luminance even when switching bump on; a bump format with luminance has to be asked for
// through setBumpLuminance.
void TextureFormat::setBump(bool on) {
  bump = on;
  luminance = false;
}

void TextureFormat::setBumpLuminance(bool on) {
  bump = on;
  luminance = on;
}

// A depth kind overrides the colour and bump wishes: kind 3 gives 10 + 3 = 13, D3DFMT_D24S8. Bump
// formats exist for 16 and 32 bits only, so bump with 15 or 24 bits gives -1.
int TextureFormat::firstCandidate() const {
  if (depthKind >= 0 && depthKind < textureFormatCount - FirstDepth) return FirstDepth + depthKind;
  if (bump) {
    if (bits == 16) return luminance ? L6V5U5 : V8U8;
    if (bits == 32) return luminance ? X8L8V8U8 : V16U16;
    return -1;
  }
  if (alpha) {
    if (bits == 15) return A1R5G5B5;
    if (bits == 32) return A8R8G8B8;
    return -1;
  }
  switch (bits) {
    case 15: return X1R5G5B5;
    case 16: return R5G6B5;
    case 24: return R8G8B8;
    case 32: return X8R8G8B8;
    default: return -1;
  }
}

// Follows fallbackOf from the first choice until a supported format turns up. With only R5G6B5
// supported, the default wish goes A8R8G8B8, A1R5G5B5, X1R5G5B5, X8R8G8B8, R8G8B8, R5G6B5 and
// returns 2. The chains loop, so the test count is what ends a walk that finds nothing.
int TextureFormat::getFormat() const {
  int candidate = firstCandidate();
  for (int test = 0; test < candidateTests; ++test) {
    if (candidate == -1 || textureFormatSupported[candidate]) return candidate;
    candidate = fallbackOf[candidate];
  }
  // An unsupported depth format also ends here, because it falls back to itself; -1 has already
  // been returned inside the loop.
  fatalError(String("TextureFormat::getFormat - format not found(") + " a:" + String(alpha ? 1 : 0) +
             " d:" + String(bits) + " b:" + String(bump ? 1 : 0) + "l:" + String(luminance ? 1 : 0));
  return candidate;
}

// Overwrites flags set earlier through setSupported, so overrides belong after this call.
void TextureFormat::checkSupport(const TextureFormatQuery& query) {
  for (int i = 0; i < textureFormatCount; ++i) textureFormatSupported[i] = SUCCEEDED(query(textureFormatTable[i]));
}

void TextureFormat::setSupported(int index, bool supported) {
  if (index >= 0 && index < textureFormatCount) textureFormatSupported[index] = supported;
}

// ---------------------------------------------------------------------------
// Pixel conversion. Surface rows need not be aligned, so every store and load
// goes through memcpy.
namespace {

template <class T>
void store(unsigned char* at, T value) {
  std::memcpy(at, &value, sizeof(T));
}

template <class T>
T load(const unsigned char* at) {
  T value;
  std::memcpy(&value, at, sizeof(T));
  return value;
}

int bytesPerPixel(int index) {
  switch (index) {
    case R8G8B8: return 3;
    case X8R8G8B8: case A8R8G8B8: case V16U16: case X8L8V8U8: return 4;
    default: return 2;
  }
}

// One pixel 0xAARRGGBB in the surface format `index` at `at`.
void packPixel(int index, uint32_t p, unsigned char* at) {
  const uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  switch (index) {
    // Keeps the top five bits of each colour and the top bit of alpha: 0xFF8040C0 packs to 0xC118
    // and unpacks to 0x808040C0.
    case X1R5G5B5:
    case A1R5G5B5: store(at, static_cast<uint16_t>((a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3)); break;
    case R5G6B5: store(at, static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | b >> 3)); break;
    case R8G8B8:
      at[0] = static_cast<unsigned char>(b);
      at[1] = static_cast<unsigned char>(g);
      at[2] = static_cast<unsigned char>(r);
      break;
    case X8R8G8B8:
    case A8R8G8B8: store(at, p); break;
    // The bump formats take U from blue, V from green and, where they have it, luminance from red.
    case V8U8: store(at, static_cast<uint16_t>(g << 8 | b)); break;
    case L6V5U5: store(at, static_cast<uint16_t>((r >> 2) << 10 | (g >> 3) << 5 | b >> 3)); break;
    // Each eight-bit value goes into the high byte of its 16-bit half, so green 0x80 becomes
    // 0x8000.
    case V16U16: store(at, (g << 8) << 16 | b << 8); break;
    case X8L8V8U8: store(at, p & 0x00FFFFFFu); break;
    default: break;
  }
}

// The pixel 0xAARRGGBB read back from the surface format `index`.
uint32_t unpackPixel(int index, const unsigned char* at) {
  switch (index) {
    case X1R5G5B5:
    case A1R5G5B5: {
      const uint32_t s = load<uint16_t>(at);
      return ((s >> 15) & 1) << 7 << 24 | ((s >> 10) & 0x1F) << 3 << 16 | ((s >> 5) & 0x1F) << 3 << 8 |
             (s & 0x1F) << 3;
    }
    case R5G6B5: {
      const uint32_t s = load<uint16_t>(at);
      return (s >> 11) << 3 << 16 | ((s >> 5) & 0x3F) << 2 << 8 | (s & 0x1F) << 3;
    }
    case R8G8B8: return 0xFF000000u | uint32_t(at[2]) << 16 | uint32_t(at[1]) << 8 | at[0];
    // Reached only for the two 32-bit colour formats, since copyTextureDown turns bump and depth
    // away first.
    default: return load<uint32_t>(at);
  }
}

}  // namespace

void copyTextureUp(const Image& image, void* bits, int pitch, const TextureFormat& format) {
  const int index = format.getFormat();
  // Nothing uploads into a depth format.
  if (index < 0 || index >= FirstDepth) return;
  const int step = bytesPerPixel(index);
  const int w = image.getWidth();
  // The 32-bit colour formats are the picture's own layout: rows as they are.
  const bool asItIs = index == X8R8G8B8 || index == A8R8G8B8;
  // A huge texture's rows are a long step.
  StopCheck stopCheck(Image::rowsPerStopLook);
  for (int y = 0; y < image.getHeight(); ++y) {
    stopCheck.step();
    const uint32_t* from = image.getPixels() + size_t(y) * size_t(w);
    unsigned char* to = static_cast<unsigned char*>(bits) + std::ptrdiff_t(y) * pitch;
    if (asItIs) {
      std::memcpy(to, from, size_t(w) * 4);
      continue;
    }
    for (int x = 0; x < w; ++x, to += step) packPixel(index, from[x], to);
  }
}

void copyTextureDown(Image& image, const void* bits, int pitch, const TextureFormat& format) {
  const int index = format.getFormat();
  if (index >= V8U8 && index < FirstDepth) {
    fatalError("copyTextureDown - format can't be download at the moment");
    return;
  }
  if (index < 0 || index >= FirstDepth) return;
  const int step = bytesPerPixel(index);
  const int w = image.getWidth();
  for (int y = 0; y < image.getHeight(); ++y) {
    const unsigned char* from = static_cast<const unsigned char*>(bits) + std::ptrdiff_t(y) * pitch;
    uint32_t* to = image.getPixels() + size_t(y) * size_t(w);
    for (int x = 0; x < w; ++x, from += step) to[x] = unpackPixel(index, from);
  }
}
