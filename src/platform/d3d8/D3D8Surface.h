#pragma once
// A surface: one level of a texture, the back buffer, or a depth-stencil
// buffer. Its pixels live in GL (a texture level or a renderbuffer) and,
// for lockable pools, in a CPU copy in the Direct3D format, rows top first.
// A texture's level surfaces share the texture's reference count.
#include <vector>

#include "platform/d3d8/FormatInfo.h"
#include "platform/d3d8/GL.h"
#include "platform/d3d8/d3d8.h"

class D3D8Device;

struct SurfaceShape {
  UINT width;
  UINT height;
  D3DFORMAT format;
  D3DPOOL pool;
  DWORD usage;
};

class D3D8Surface : public IDirect3DSurface8 {
 public:
  // A level of `container`'s GL texture (0 for system memory).
  D3D8Surface(D3D8Device* device, IDirect3DUnknown8* container, const SurfaceShape& shape, GLuint texture,
              GLenum textureTarget, GLint level);
  // A standalone renderbuffer surface (back buffer colour or depth-stencil).
  // `ownedByDevice`: the device's own back buffer, which holds no reference
  // on the device.
  static D3D8Surface* createRenderbuffer(D3D8Device* device, const SurfaceShape& shape, bool ownedByDevice);
  ~D3D8Surface() override;

  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  UINT width() const { return shape.width; }
  UINT height() const { return shape.height; }
  D3DFORMAT format() const { return shape.format; }
  const FormatInfo& formatInfo() const { return *info; }
  D3DPOOL pool() const { return shape.pool; }
  bool isDepth() const { return info->depth; }
  bool hasGL() const { return glTexture != 0 || glRenderbuffer != 0; }
  bool hasMemory() const { return !memory.empty(); }
  UINT pitch() const { return rowBytes; }
  uint8_t* bits() { return memory.data(); }
  bool isLocked() const { return locked; }
  ULONG standaloneReferences() const { return references; }
  // The texture whose level the surface is (null for standalone surfaces).
  IDirect3DUnknown8* owningTexture() const { return container; }

  // Attaches the surface to the bound framebuffer at `attachment`.
  void attach(GLenum framebufferTarget, GLenum attachment) const;
  // Sends the whole CPU copy to GL, or the rectangle x, y, w, h of it.
  void upload();
  void upload(UINT x, UINT y, UINT w, UINT h);
  // Reads the GL pixels of the bound read framebuffer into the CPU copy.
  void readBack(UINT x, UINT y, UINT w, UINT h, uint8_t* destination, UINT destinationPitch) const;

 private:
  D3D8Surface(D3D8Device* device, const SurfaceShape& shape, bool ownedByDevice);

  D3D8Device* device;
  IDirect3DUnknown8* container = nullptr;
  SurfaceShape shape;
  const FormatInfo* info;
  GLuint glTexture = 0;
  GLenum glTarget = GL_TEXTURE_2D;
  GLint glLevel = 0;
  GLuint glRenderbuffer = 0;
  std::vector<uint8_t> memory;
  UINT rowBytes = 0;
  bool locked = false;
  DWORD lockFlags = 0;
  RECT lockedArea{};
  ULONG references = 1;  // standalone surfaces only
  bool holdsDevice = false;
};
