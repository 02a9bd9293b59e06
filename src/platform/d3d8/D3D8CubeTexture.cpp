/*
 * Builds cube textures and passes per-face calls on to the surface of that face and level.
 * create() settles the level count, allocates the GL images unless the pool is system memory, and
 * then makes the surfaces in the order surface() looks them up. The cube owns its surfaces and
 * deletes them with itself.
 */
#include "platform/d3d8/D3D8CubeTexture.h"

#include "platform/d3d8/D3D8Device.h"
#include "platform/d3d8/D3D8Texture.h"

D3D8CubeTexture* D3D8CubeTexture::create(D3D8Device* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                                         D3DPOOL pool) {
  const FormatInfo* info = findFormat(format);
  if (info == nullptr || info->depth || edge == 0) return nullptr;
  const UINT chain = fullChainLength(edge, edge);
  // Levels of 0, or more than the chain has, mean the full chain.
  const UINT count = levels == 0 || levels > chain ? chain : levels;
  auto* cube = new D3D8CubeTexture(device, pool);
  cube->textureFormat = format;
  cube->levelCount = count;
  // A system-memory cube has no GL texture: `glTexture` stays 0, and its surfaces are given that
  // 0.
  if (pool != D3DPOOL_SYSTEMMEM) {
    glGenTextures(1, &cube->glTexture);
    device->glState().bindTexture(GLStateCache::kUploadUnit, GL_TEXTURE_CUBE_MAP, cube->glTexture);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BASE_LEVEL, 0);
    // GL's default maximum level lies far beyond the chain, and mipmapped sampling would find the
    // texture incomplete.
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(count - 1));
    glTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_SWIZZLE_RGBA, info->swizzle);
    for (GLenum face = 0; face < 6; ++face) {
      for (UINT i = 0; i < count; ++i) {
        // Edges halve rounding down and stop at 1: 5, 2, 1.
        const UINT size = edge >> i ? edge >> i : 1;
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, static_cast<GLint>(i),
                     static_cast<GLint>(info->internalFormat), static_cast<GLsizei>(size),
                     static_cast<GLsizei>(size), 0, info->uploadFormat, info->uploadType, nullptr);
      }
    }
  }
  for (GLenum face = 0; face < 6; ++face) {
    for (UINT i = 0; i < count; ++i) {
      const UINT size = edge >> i ? edge >> i : 1;
      const SurfaceShape shape{size, size, format, pool, usage};
      cube->surfaces.push_back(new D3D8Surface(device, cube, shape, cube->glTexture,
                                               GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, static_cast<GLint>(i)));
      // The images above were allocated without data, so their contents are undefined until an
      // upload.
      if (pool == D3DPOOL_MANAGED) cube->surfaces.back()->upload();
    }
  }
  return cube;
}

D3D8CubeTexture::~D3D8CubeTexture() {
  for (D3D8Surface* s : surfaces) delete s;
  if (glTexture != 0) {
    // GL may give a deleted name to a later texture, so the device must forget this one first.
    owner()->forgetTexture(glTexture);
    glDeleteTextures(1, &glTexture);
  }
}

D3D8Surface* D3D8CubeTexture::surface(D3DCUBEMAP_FACES face, UINT level) const {
  if (face > D3DCUBEMAP_FACE_NEGATIVE_Z || level >= levelCount) return nullptr;
  // With 3 levels, face 2 level 1 is surface 7. The loops in create() must keep this nesting.
  return surfaces[face * levelCount + level];
}

HRESULT D3D8CubeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  // Faces share their size and format at each level, so +X answers for all six.
  D3D8Surface* s = surface(D3DCUBEMAP_FACE_POSITIVE_X, level);
  return s != nullptr ? s->GetDesc(desc) : D3DERR_INVALIDCALL;
}

HRESULT D3D8CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8** result) {
  if (result == nullptr) return D3DERR_INVALIDCALL;
  *result = surface(face, level);
  if (*result == nullptr) return D3DERR_INVALIDCALL;
  // The reference is taken on the cube, which keeps the surface alive with it, and only once the
  // face and level have proved valid.
  AddRef();
  return D3D_OK;
}

HRESULT D3D8CubeTexture::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* lockedRect, const RECT* rect,
                                  DWORD flags) {
  D3D8Surface* s = surface(face, level);
  return s != nullptr ? s->LockRect(lockedRect, rect, flags) : D3DERR_INVALIDCALL;
}

HRESULT D3D8CubeTexture::UnlockRect(D3DCUBEMAP_FACES face, UINT level) {
  D3D8Surface* s = surface(face, level);
  return s != nullptr ? s->UnlockRect() : D3DERR_INVALIDCALL;
}
