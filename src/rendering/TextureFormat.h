#pragma once
// TextureFormat: a wanted pixel format in device-independent words (bits,
// alpha, bump, luminance, depth kind), mapped to one of sixteen Direct3D 8
// formats and walked along a fixed fallback chain until the device supports
// one. Pictures go to and come from locked surfaces of those formats in one
// place only: copyTextureUp and copyTextureDown.
#include <cstdint>
#include <functional>

#include "platform/d3d8/D3D8Formats.h"
#include "platform/sys/WinTypes.h"

class Image;

constexpr int textureFormatCount = 16;

// The formats getFormat indexes, and whether the device takes each as a
// texture (colour and bump rows start supported, depth rows unsupported,
// until checkSupport has asked the device).
extern const D3DFORMAT textureFormatTable[textureFormatCount];
extern bool textureFormatSupported[textureFormatCount];

// The device question the support check asks of each format: can a texture
// of it be made? The Renderer answers it with IDirect3D8::CheckDeviceFormat
// (its adapter, D3DDEVTYPE_HAL, the adapter format of the current display
// mode, usage 0, D3DRTYPE_TEXTURE, the format).
using TextureFormatQuery = std::function<HRESULT(D3DFORMAT format)>;

class TextureFormat {
 public:
  TextureFormat() = default;  // A8R8G8B8
  TextureFormat(const TextureFormat&) = default;
  TextureFormat& operator=(const TextureFormat&) = default;
  virtual ~TextureFormat() = default;

  void set15Bit(bool withAlpha);
  void set32Bit(bool withAlpha);
  void set16Bit();
  void set24Bit();
  void setBump(bool on);
  void setBumpLuminance(bool on);
  void setDepth16() { depthKind = 0; }
  void setDepth32() { depthKind = 1; }
  void setDepth15Stencil1() { depthKind = 2; }
  void setDepth24Stencil8() { depthKind = 3; }
  void setDepth24X8() { depthKind = 4; }
  void setDepth24X4Stencil4() { depthKind = 5; }

  int getBits() const { return bits; }
  bool hasAlpha() const { return alpha; }
  bool isBump() const { return bump; }
  bool isLuminance() const { return luminance; }

  // Index into textureFormatTable of a supported format, or -1 for a
  // combination that names none; see the fallback chain in the source.
  int getFormat() const;

  // Refills every support flag from the device.
  static void checkSupport(const TextureFormatQuery& query);
  static void setSupported(int index, bool supported);

 private:
  int firstCandidate() const;

  int32_t depthKind = -1;
  int32_t bits = 32;
  bool alpha = true;
  bool bump = false;
  bool luminance = false;
};

// The format of textures made from pictures; start-up may switch it to
// 15 bits with alpha.
extern TextureFormat defaultTextureFormat;

// Picture to a locked surface of the picture's size; rows start `pitch`
// bytes apart.
void copyTextureUp(const Image& image, void* bits, int pitch, const TextureFormat& format);
// Locked surface of the picture's size into the picture's pixels. Bump
// surfaces cannot be read back; depth surfaces are left alone.
void copyTextureDown(Image& image, const void* bits, int pitch, const TextureFormat& format);
