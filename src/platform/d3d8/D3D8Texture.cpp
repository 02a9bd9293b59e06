/*
 * Creates a texture with its mip levels and passes level calls on to the D3D8Surface of that
 * level. create() settles the level count, allocates GL storage unless the pool is system memory,
 * then makes one surface per level, all sharing the texture's GL name. The texture owns these
 * surfaces and deletes them together with the GL name in its destructor.
 */
#include "platform/d3d8/D3D8Texture.h"

#include "platform/d3d8/D3D8Device.h"

// The larger edge decides: 256 x 64 halves eight times to reach 1, which gives 9 levels.
UINT fullChainLength(UINT width, UINT height) {
  UINT size = width > height ? width : height;
  UINT count = 1;
  while (size > 1) {
    size >>= 1;
    ++count;
  }
  return count;
}

D3D8Texture* D3D8Texture::create(D3D8Device* device, UINT width, UINT height, UINT levelCount, DWORD usage,
                                 D3DFORMAT format, D3DPOOL pool) {
  const FormatInfo* info = findFormat(format);
  if (info == nullptr || width == 0 || height == 0) return nullptr;
  const UINT chain = fullChainLength(width, height);
  // Zero asks for the full chain, and a count beyond it is cut to it: 10 levels asked of a 16 x 4
  // texture become 5.
  const UINT count = levelCount == 0 || levelCount > chain ? chain : levelCount;
  auto* texture = new D3D8Texture(device, pool);
  texture->textureFormat = format;
  // In system memory glTexture stays 0, which the surfaces receive and the destructor checks.
  if (pool != D3DPOOL_SYSTEMMEM) {
    glGenTextures(1, &texture->glTexture);
    device->glState().bindTexture(GLStateCache::kUploadUnit, GL_TEXTURE_2D, texture->glTexture);
    // A texture samples only the levels it has: D3D's default mip filter
    // must not make a one-level texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(count - 1));
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, info->swizzle);
    for (UINT i = 0; i < count; ++i) {
      // The shorter edge reaches zero first and is held at 1: level 3 of 16 x 4 is 2 x 1.
      const UINT w = width >> i ? width >> i : 1, h = height >> i ? height >> i : 1;
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), static_cast<GLint>(info->internalFormat),
                   static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0, info->uploadFormat, info->uploadType,
                   nullptr);
    }
  }
  for (UINT i = 0; i < count; ++i) {
    const UINT w = width >> i ? width >> i : 1, h = height >> i ? height >> i : 1;
    const SurfaceShape shape{w, h, format, pool, usage};
    texture->levels.push_back(
        new D3D8Surface(device, texture, shape, texture->glTexture, GL_TEXTURE_2D, static_cast<GLint>(i)));
    // New managed levels start black in GL as they are in memory.
    if (pool == D3DPOOL_MANAGED) texture->levels.back()->upload();
  }
  return texture;
}

D3D8Texture::~D3D8Texture() {
  for (D3D8Surface* surface : levels) delete surface;
  if (glTexture != 0) {
    // The device hears of it before the name is deleted, since GL may give the same name to a
    // later texture.
    owner()->forgetTexture(glTexture);
    glDeleteTextures(1, &glTexture);
  }
}

HRESULT D3D8Texture::GetLevelDesc(UINT index, D3DSURFACE_DESC* desc) {
  if (index >= levels.size()) return D3DERR_INVALIDCALL;
  return levels[index]->GetDesc(desc);
}

HRESULT D3D8Texture::GetSurfaceLevel(UINT index, IDirect3DSurface8** surface) {
  if (surface == nullptr || index >= levels.size()) return D3DERR_INVALIDCALL;
  *surface = levels[index];
  // The reference is taken on the texture, because it owns the level and deletes it when it goes.
  AddRef();
  return D3D_OK;
}

HRESULT D3D8Texture::LockRect(UINT index, D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) {
  if (index >= levels.size()) return D3DERR_INVALIDCALL;
  return levels[index]->LockRect(lockedRect, rect, flags);
}

HRESULT D3D8Texture::UnlockRect(UINT index) {
  if (index >= levels.size()) return D3DERR_INVALIDCALL;
  return levels[index]->UnlockRect();
}
