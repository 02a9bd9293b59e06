#pragma once
// A cube texture: one GL cube map with six faces of equal levels and one
// surface per face and level. Direct3D's face numbers (+X, -X, +Y, -Y, +Z,
// -Z) are GL's order too, and both address a face image top row first, so
// faces go up unflipped. Render-target faces are drawn like any target.
#include <vector>

#include "platform/d3d8/D3D8Resource.h"
#include "platform/d3d8/D3D8Surface.h"
#include "platform/d3d8/GL.h"

class D3D8CubeTexture : public D3D8Resource<IDirect3DCubeTexture8> {
 public:
  // NULL when the format cannot be stored.
  static D3D8CubeTexture* create(D3D8Device* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                                 D3DPOOL pool);

  HRESULT GetDevice(IDirect3DDevice8** result) override { return deviceOf(result); }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
  DWORD GetLevelCount() override { return levelCount; }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8** surface) override;
  HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect,
                   DWORD flags) override;
  HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;

  GLuint glName() const { return glTexture; }
  D3DFORMAT format() const { return textureFormat; }

 private:
  D3D8CubeTexture(D3D8Device* owner, D3DPOOL pool) : D3D8Resource(owner, pool) {}
  ~D3D8CubeTexture() override;
  D3D8Surface* surface(D3DCUBEMAP_FACES face, UINT level) const;

  GLuint glTexture = 0;
  D3DFORMAT textureFormat = D3DFMT_UNKNOWN;
  DWORD levelCount = 0;
  std::vector<D3D8Surface*> surfaces;  // face-major: face * levelCount + level
};
