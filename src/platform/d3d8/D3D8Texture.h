#pragma once
// A 2-D texture: a GL texture with its mip chain (none in system memory)
// and one surface per level. Managed and system-memory levels keep a CPU
// copy that LockRect hands out; UnlockRect sends a written level to GL.
#include <vector>

#include "platform/d3d8/D3D8Resource.h"
#include "platform/d3d8/D3D8Surface.h"
#include "platform/d3d8/GL.h"

class D3D8Texture : public D3D8Resource<IDirect3DTexture8> {
 public:
  // NULL when the format cannot be stored.
  static D3D8Texture* create(D3D8Device* device, UINT width, UINT height, UINT levels, DWORD usage,
                             D3DFORMAT format, D3DPOOL pool);

  HRESULT GetDevice(IDirect3DDevice8** result) override { return deviceOf(result); }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD GetLevelCount() override { return static_cast<DWORD>(levels.size()); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;

  GLuint glName() const { return glTexture; }
  D3DFORMAT format() const { return textureFormat; }
  D3D8Surface* level(UINT index) const { return index < levels.size() ? levels[index] : nullptr; }

 private:
  D3D8Texture(D3D8Device* owner, D3DPOOL pool) : D3D8Resource(owner, pool) {}
  ~D3D8Texture() override;

  GLuint glTexture = 0;
  D3DFORMAT textureFormat = D3DFMT_UNKNOWN;
  std::vector<D3D8Surface*> levels;
};

// Levels of a full chain down to 1 x 1.
UINT fullChainLength(UINT width, UINT height);
