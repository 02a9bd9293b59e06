#pragma once
// How each Direct3D format is stored in OpenGL: bytes per pixel in surface
// memory, the GL internal format, the upload format and type that read the
// surface bytes as they are, and a swizzle for channels GL lacks (X bytes
// read as opaque, luminance and alpha-only formats).
#include "platform/d3d8/GL.h"
#include "platform/d3d8/d3d8.h"

struct FormatInfo {
  D3DFORMAT format;
  UINT bytesPerPixel;
  GLenum internalFormat;
  GLenum uploadFormat;
  GLenum uploadType;
  GLint swizzle[4];  // GL_RED ... GL_ONE per output channel r, g, b, a
  bool renderable;   // usable as a colour render target
  bool depth;
  bool stencil;
  int colourBits;    // smallest colour channel width, for tolerances (0 for depth)
};

// NULL for formats the layer does not support.
const FormatInfo* findFormat(D3DFORMAT format);
bool isDisplayFormat(D3DFORMAT format);
bool isDepthFormat(D3DFORMAT format);
// Bytes of one row of `width` pixels in layer memory (4-byte aligned).
UINT rowPitch(const FormatInfo& info, UINT width);
