/*
 * Keeps a surface's pixels in GL, in a CPU copy, or in both, and moves them between the two.
 * LockRect hands out a pointer into the CPU copy, and UnlockRect sends the locked rectangle on to
 * the GL texture level through upload. In the other direction, readBack fetches pixels from the
 * bound read framebuffer, so the surface must be attached there first. Texture levels leave
 * reference counting to their texture, while standalone renderbuffer surfaces count for themselves
 * and may hold the device.
 */
#include "platform/d3d8/D3D8Surface.h"

#include "platform/d3d8/D3D8Device.h"
#include "platform/d3d8/D3D8Resource.h"
#include "platform/d3d8/TestSeamState.h"
#include "platform/sys/FaultInjection.h"

// Builds a texture level. It takes no hold on the device and leaves the texture name's deletion to
// others. A default-pool level gets no CPU copy, which makes LockRect refuse it.
D3D8Surface::D3D8Surface(D3D8Device* owner, IDirect3DUnknown8* texture, const SurfaceShape& surfaceShape,
                         GLuint glTextureId, GLenum textureTarget, GLint level)
    : device(owner),
      container(texture),
      shape(surfaceShape),
      info(findFormat(surfaceShape.format)),
      glTexture(glTextureId),
      glTarget(textureTarget),
      glLevel(level) {
  rowBytes = rowPitch(*info, shape.width);
  // Render targets and other default-pool surfaces live in GL only.
  if (shape.pool != D3DPOOL_DEFAULT) memory.assign(static_cast<size_t>(rowBytes) * shape.height, 0);
}

// The CPU copy stays empty here whatever the pool, so standalone surfaces can't be locked.
D3D8Surface::D3D8Surface(D3D8Device* owner, const SurfaceShape& surfaceShape, bool ownedByDevice)
    : device(owner), shape(surfaceShape), info(findFormat(surfaceShape.format)), holdsDevice(!ownedByDevice) {
  rowBytes = rowPitch(*info, shape.width);
  // The device's own surfaces skip this hold; otherwise device and surface would keep each other
  // alive.
  if (holdsDevice) deviceHoldResource(device, shape.pool);
}

// The new surface starts with one reference, which belongs to the caller. A GL context must be
// current.
D3D8Surface* D3D8Surface::createRenderbuffer(D3D8Device* owner, const SurfaceShape& shape, bool ownedByDevice) {
  auto* surface = new D3D8Surface(owner, shape, ownedByDevice);
  glGenRenderbuffers(1, &surface->glRenderbuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, surface->glRenderbuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, surface->info->internalFormat, static_cast<GLsizei>(shape.width),
                        static_cast<GLsizei>(shape.height));
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  return surface;
}

D3D8Surface::~D3D8Surface() {
  if (glRenderbuffer != 0) glDeleteRenderbuffers(1, &glRenderbuffer);
  // Comes last because it may give up the final hold on the device.
  if (holdsDevice) deviceDropResource(device, shape.pool);
}

ULONG D3D8Surface::AddRef() {
  // Holding a level therefore keeps its whole texture alive, and the level's own count is left
  // unused.
  if (container != nullptr) return container->AddRef();
  return ++references;
}

ULONG D3D8Surface::Release() {
  if (container != nullptr) return container->Release();
  // The count is copied to a local because no member may be read once the object is deleted.
  const ULONG left = --references;
  if (left == 0) delete this;
  return left;
}

HRESULT D3D8Surface::GetDevice(IDirect3DDevice8** result) {
  if (result == nullptr) return D3DERR_INVALIDCALL;
  *result = deviceInterface(device);
  (*result)->AddRef();
  return D3D_OK;
}

HRESULT D3D8Surface::GetDesc(D3DSURFACE_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  desc->Format = shape.format;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = shape.usage;
  desc->Pool = shape.pool;
  // Counts full rows by their pitch, including any padding at the row ends.
  desc->Size = rowBytes * shape.height;
  desc->MultiSampleType = D3DMULTISAMPLE_NONE;
  desc->Width = shape.width;
  desc->Height = shape.height;
  return D3D_OK;
}

HRESULT D3D8Surface::LockRect(D3DLOCKED_RECT* lockedRect, const RECT* rect, DWORD flags) {
  if (sysShouldFail("LockRect")) return D3DERR_INVALIDCALL;
  // One lock at a time: a second LockRect fails until UnlockRect. Surfaces living only in GL have
  // no memory to hand out.
  if (lockedRect == nullptr || memory.empty() || locked) return D3DERR_INVALIDCALL;
  UINT x = 0, y = 0;
  // Setting this before the rectangle is checked does no harm, since UnlockRect reads it only
  // while a lock is held.
  lockedArea = {0, 0, static_cast<LONG>(shape.width), static_cast<LONG>(shape.height)};
  if (rect != nullptr) {
    if (rect->left < 0 || rect->top < 0 || rect->right > static_cast<LONG>(shape.width) ||
        rect->bottom > static_cast<LONG>(shape.height) || rect->left >= rect->right || rect->top >= rect->bottom) {
      return D3DERR_INVALIDCALL;
    }
    x = static_cast<UINT>(rect->left);
    y = static_cast<UINT>(rect->top);
    lockedArea = *rect;
  }
  locked = true;
  lockFlags = flags;
  lockedRect->Pitch = static_cast<INT>(rowBytes);
  // Points at the rectangle's first pixel, while the pitch stays that of the full row. With
  // 256-byte rows and 4 bytes per pixel, left 3 and top 2 give offset 2 * 256 + 3 * 4 = 524.
  lockedRect->pBits = memory.data() + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * info->bytesPerPixel;
  return D3D_OK;
}

HRESULT D3D8Surface::UnlockRect() {
  if (!locked) return D3DERR_INVALIDCALL;
  locked = false;
  // Only the locked rectangle goes to GL.
  if ((lockFlags & D3DLOCK_READONLY) == 0 && glTexture != 0) {
    upload(static_cast<UINT>(lockedArea.left), static_cast<UINT>(lockedArea.top),
           static_cast<UINT>(lockedArea.right - lockedArea.left), static_cast<UINT>(lockedArea.bottom - lockedArea.top));
  }
  return D3D_OK;
}

// The caller binds the framebuffer first. For a cube texture glTarget names one face, so a single
// face is attached.
void D3D8Surface::attach(GLenum framebufferTarget, GLenum attachment) const {
  if (glRenderbuffer != 0) {
    glFramebufferRenderbuffer(framebufferTarget, attachment, GL_RENDERBUFFER, glRenderbuffer);
  } else {
    glFramebufferTexture2D(framebufferTarget, attachment, glTarget, glTexture, glLevel);
  }
}

void D3D8Surface::upload() { upload(0, 0, shape.width, shape.height); }

// On the device's upload unit, whose binding the device knows: no query,
// and no stage's binding changes.
void D3D8Surface::upload(UINT x, UINT y, UINT w, UINT h) {
  // Does nothing for renderbuffers, GL-only levels, depth formats and empty rectangles, so callers
  // needn't test for these.
  if (glTexture == 0 || memory.empty() || info->depth || w == 0 || h == 0) return;
  GLStateCache& gl = device->glState();
  // A cube face can be uploaded to but not bound; binding needs the cube target itself.
  gl.bindTexture(GLStateCache::kUploadUnit, glTarget == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP, glTexture);
  const void* pixels = memory.data();
  std::vector<int16_t> widened;
  if (isWidenedBumpFormat(shape.format)) {
    // Four 16-bit values per pixel, packed without gaps and holding just the rectangle: 16x8
    // pixels need 512 values. The row length and skips are therefore zero for this buffer.
    widened.resize(static_cast<size_t>(w) * h * 4);
    for (UINT row = 0; row < h; ++row) {
      widenBumpRow(shape.format, memory.data() + static_cast<size_t>(y + row) * rowBytes + x * info->bytesPerPixel, w,
                   widened.data() + static_cast<size_t>(row) * w * 4);
    }
    pixels = widened.data();
    gl.unpackRows(0, 0, 0);
  } else {
    // Rows are 4-byte aligned in layer memory, as GL reads them (the
    // device's unpack alignment).
    gl.unpackRows(static_cast<GLint>(shape.width), static_cast<GLint>(x), static_cast<GLint>(y));
  }
  glTexSubImage2D(glTarget, glLevel, static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(w),
                  static_cast<GLsizei>(h), info->uploadFormat, info->uploadType, pixels);
  // Counts bytes in the surface's own format, even when widened data was sent.
  d3d8Counters().bytesUploaded += static_cast<uint64_t>(w) * h * info->bytesPerPixel;
}

void D3D8Surface::readBack(UINT x, UINT y, UINT w, UINT h, uint8_t* destination, UINT destinationPitch) const {
  // With alignment 1 GL adds no padding, so the row length alone decides where the next row
  // starts.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // GL takes the row length in pixels: a pitch of 256 at 4 bytes per pixel gives 64. A pitch of 16
  // at 3 bytes per pixel leaves a remainder of 1 and needs the row loop.
  glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(destinationPitch / info->bytesPerPixel));
  if (destinationPitch % info->bytesPerPixel != 0) {
    // Rows that are not a whole number of pixels: one row at a time.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    for (UINT row = 0; row < h; ++row) {
      glReadPixels(static_cast<GLint>(x), static_cast<GLint>(y + row), static_cast<GLsizei>(w), 1,
                   info->uploadFormat, info->uploadType, destination + static_cast<size_t>(row) * destinationPitch);
    }
    return;
  }
  glReadPixels(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(w), static_cast<GLsizei>(h),
               info->uploadFormat, info->uploadType, destination);
  // Restored so that a later read doesn't inherit this destination's row length.
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
}
