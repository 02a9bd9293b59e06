// Render targets, viewport, Clear and copies between surfaces.
#include <algorithm>

#include "platform/d3d8/D3D8Device.h"
#include "platform/d3d8/TestSeamState.h"
#include "platform/sys/FaultInjection.h"
#include "platform/sys/LoadPhases.h"

namespace {

// A null pointer stays null through the cast, so callers can test the result afterwards. The cast
// itself is unchecked: a pointer passed in must really be a D3D8Surface.
D3D8Surface* surfaceOf(IDirect3DSurface8* surface) { return static_cast<D3D8Surface*>(surface); }

// The attachment point has to match the format: GL treats a framebuffer as incomplete when a
// depth-only image sits on the combined depth-stencil point.
GLenum depthAttachment(const D3D8Surface& surface) {
  return surface.formatInfo().stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
}

}  // namespace

// Rebuilds the draw framebuffer from renderTarget and depthStencil, so both members must be up to
// date first. GL_FRAMEBUFFER sets the read and the draw binding together, which is how CopyRects
// gets rid of its own bindings at the end.
void D3D8Device::bindTargets() {
  glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer);
  renderTarget->attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
  // Clears the depth and the stencil point in one call. Without it, going from a depth-stencil
  // buffer to a depth-only one would leave the old stencil attached, and passing no depth buffer
  // would leave the old one in use.
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
  if (depthStencil != nullptr) depthStencil->attach(GL_FRAMEBUFFER, depthAttachment(*depthStencil));
  // Depth testing and the stencil follow the target's depth buffer.
  rasterDirty |= kRasterDepth | kRasterStencil;
}

// A texture is never sampled while it is drawn into: a stage that has the
// new target's texture (or the texture of its depth buffer) loses it.
void D3D8Device::unbindTargetTextures() {
  // Standalone surfaces have no owning texture and give null here. The null test on the bound
  // texture in the loop keeps an empty stage from matching that null.
  const IDirect3DUnknown8* colour = renderTarget->owningTexture();
  const IDirect3DUnknown8* depth = depthStencil != nullptr ? depthStencil->owningTexture() : nullptr;
  for (DWORD stage = 0; stage < D3D8_MAX_TEXTURE_STAGES; ++stage) {
    const IDirect3DUnknown8* bound = textures[stage];
    if (bound == nullptr || (bound != colour && bound != depth)) continue;
    const bool cube = textures[stage]->GetType() == D3DRTYPE_CUBETEXTURE;
    gl.bindTexture(stage, cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, 0);
    if (stageTextureKind(stage) == StageTexture::depth) {
      samplerDirty[stage] = true;
      bump(kGroupStages);
    }
    // Gives back the stage's reference. The texture survives this, because the target surface
    // forwards its own reference to the same texture.
    textures[stage]->Release();
    textures[stage] = nullptr;
    keyDirty = true;
  }
}

// Takes the size from renderTarget, so it must run after the new target is stored. The depth range
// goes back to 0 to 1 as well, dropping whatever an earlier SetViewport chose.
void D3D8Device::setFullViewport() {
  viewport = {0, 0, renderTarget->width(), renderTarget->height(), 0.0f, 1.0f};
  glViewport(0, 0, static_cast<GLsizei>(viewport.Width), static_cast<GLsizei>(viewport.Height));
  glDepthRange(0.0, 1.0);
  bump(kGroupViewport);
}

// A null newTarget keeps the current colour target, while a null newDepth removes the depth
// buffer. Every check comes before the first reference changes, so a rejected call leaves the
// device as it was.
HRESULT D3D8Device::SetRenderTarget(IDirect3DSurface8* newTarget, IDirect3DSurface8* newDepth) {
  if (sysShouldFail("SetRenderTarget")) return D3DERR_INVALIDCALL;
  D3D8Surface* colour = newTarget != nullptr ? surfaceOf(newTarget) : renderTarget;
  D3D8Surface* depth = surfaceOf(newDepth);
  if (!colour->hasGL() || colour->isDepth() || !colour->formatInfo().renderable) return D3DERR_INVALIDCALL;
  // The depth buffer may be larger than the colour target but not smaller in either direction.
  // With a 640x480 target, a 1024x512 depth buffer passes and a 512x512 one fails, since 512 is
  // less than 640.
  if (depth != nullptr && (!depth->isDepth() || depth->width() < colour->width() ||
                           depth->height() < colour->height())) {
    return D3DERR_INVALIDCALL;
  }
  // New references are taken before old ones are dropped. When the same surface is set again and
  // the device holds its last reference, the other order would delete it while it is still needed.
  colour->AddRef();
  if (depth != nullptr) depth->AddRef();
  renderTarget->Release();
  if (depthStencil != nullptr) depthStencil->Release();
  renderTarget = colour;
  depthStencil = depth;
  // Works on the members just assigned, so it can't move above them. It comes before bindTargets
  // so that no stage still samples a texture when it is attached.
  unbindTargetTextures();
  bindTargets();
  // Direct3D resets the viewport to the whole new target.
  setFullViewport();
  d3d8Counters().otherStateCalls++;
  return D3D_OK;
}

// The caller receives a reference of its own and must release it. The result is set to null before
// the remaining failure exit, so a failed call never leaves a stale pointer behind.
HRESULT D3D8Device::GetRenderTarget(IDirect3DSurface8** result) {
  if (result == nullptr) return D3DERR_INVALIDCALL;
  *result = nullptr;
  if (sysShouldFail("GetRenderTarget")) return D3DERR_INVALIDCALL;
  *result = renderTarget;
  renderTarget->AddRef();
  return D3D_OK;
}

HRESULT D3D8Device::GetDepthStencilSurface(IDirect3DSurface8** result) {
  if (result == nullptr) return D3DERR_INVALIDCALL;
  *result = nullptr;
  if (sysShouldFail("GetDepthStencilSurface")) return D3DERR_INVALIDCALL;
  // Having no depth buffer is a normal state after SetRenderTarget with a null depth, so it gets
  // its own code instead of D3DERR_INVALIDCALL.
  if (depthStencil == nullptr) return D3DERR_NOTFOUND;
  *result = depthStencil;
  depthStencil->AddRef();
  return D3D_OK;
}

HRESULT D3D8Device::SetViewport(const D3DVIEWPORT8* wanted) {
  if (wanted == nullptr) return D3DERR_INVALIDCALL;
  // An empty viewport is refused, and touching the edge is allowed: on a 640 wide target, X 320
  // with Width 320 ends at exactly 640 and passes.
  if (wanted->Width == 0 || wanted->Height == 0 || wanted->X + wanted->Width > renderTarget->width() ||
      wanted->Y + wanted->Height > renderTarget->height()) {
    return D3DERR_INVALIDCALL;
  }
  viewport = *wanted;
  // Target rows run top first in GL too, so the rectangle carries over.
  glViewport(static_cast<GLint>(viewport.X), static_cast<GLint>(viewport.Y), static_cast<GLsizei>(viewport.Width),
             static_cast<GLsizei>(viewport.Height));
  glDepthRange(static_cast<double>(viewport.MinZ), static_cast<double>(viewport.MaxZ));
  bump(kGroupViewport);
  d3d8Counters().otherStateCalls++;
  return D3D_OK;
}

// Answers from the stored copy without asking GL, so every change of the GL viewport has to update
// that member too.
HRESULT D3D8Device::GetViewport(D3DVIEWPORT8* result) {
  if (result == nullptr) return D3DERR_INVALIDCALL;
  *result = viewport;
  return D3D_OK;
}

// Direct3D clears the viewport (or the given rectangles inside it) and
// ignores the colour, depth and stencil write masks.
HRESULT D3D8Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  LoadPhases::Scope phase(LoadPhase::drawing);
  // This test also protects the next one, which reads the depth buffer's format without checking
  // for null again.
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0 && depthStencil == nullptr) return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL) != 0 && !depthStencil->formatInfo().stencil) return D3DERR_INVALIDCALL;
  if (count > 0 && rects == nullptr) return D3DERR_INVALIDCALL;
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) mask |= GL_COLOR_BUFFER_BIT;
  if (flags & D3DCLEAR_ZBUFFER) mask |= GL_DEPTH_BUFFER_BIT;
  if (flags & D3DCLEAR_STENCIL) mask |= GL_STENCIL_BUFFER_BIT;
  // With none of the three clear bits set the call succeeds here, before any GL state is touched.
  if (mask == 0) return D3D_OK;
  // glClear obeys the write masks, so all of them are opened first. The dirty flags set at the end
  // make up for these changes.
  gl.colorMask(true, true, true, true);
  gl.depthMask(true);
  gl.stencilMask(0xFF);
  // D3DCOLOR packs alpha, red, green and blue from the high byte down. 0x80FF0000 becomes red 1.0,
  // green 0, blue 0 and alpha 128/255, about 0.5.
  glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
               ((color >> 24) & 0xFF) / 255.0f);
  glClearDepth(static_cast<double>(std::min(std::max(z, 0.0f), 1.0f)));
  glClearStencil(static_cast<GLint>(stencil & 0xFF));
  // glClear ignores the viewport but respects the scissor box, so the scissor is what confines the
  // clear.
  gl.enable(GL_SCISSOR_TEST, true);
  const LONG vx0 = static_cast<LONG>(viewport.X), vy0 = static_cast<LONG>(viewport.Y);
  const LONG vx1 = vx0 + static_cast<LONG>(viewport.Width), vy1 = vy0 + static_cast<LONG>(viewport.Height);
  // Cuts a rectangle down to the viewport and skips it if nothing is left. For a viewport at
  // 100,50 sized 200x100, the rectangle 0,0 to 150,400 becomes 100,50 to 150,150, a scissor box of
  // 50x100.
  auto clearRect = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
    x0 = std::max(x0, vx0);
    y0 = std::max(y0, vy0);
    x1 = std::min(x1, vx1);
    y1 = std::min(y1, vy1);
    if (x1 <= x0 || y1 <= y0) return;
    glScissor(x0, y0, x1 - x0, y1 - y0);
    if (!d3d8SkippingRasterWork()) glClear(mask);
  };
  if (count == 0) {
    clearRect(vx0, vy0, vx1, vy1);
  } else {
    for (DWORD i = 0; i < count; ++i) clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
  }
  gl.enable(GL_SCISSOR_TEST, false);
  rasterDirty |= kRasterDepth | kRasterColourMask | kRasterStencil;
  d3d8Counters().clears++;
  return D3D_OK;
}

// Copies between surfaces of one format, without stretching: from a render
// target or texture level in GL, or from memory, into memory and/or GL.
HRESULT D3D8Device::CopyRects(IDirect3DSurface8* sourceSurface, const RECT* sourceRects, UINT rectCount,
                              IDirect3DSurface8* destinationSurface, const POINT* destPoints) {
  if (sysShouldFail("CopyRects")) return D3DERR_INVALIDCALL;
  D3D8Surface* source = surfaceOf(sourceSurface);
  D3D8Surface* destination = surfaceOf(destinationSurface);
  if (source == nullptr || destination == nullptr || source == destination) return D3DERR_INVALIDCALL;
  if (source->format() != destination->format() || source->isDepth()) return D3DERR_INVALIDCALL;
  if (source->isLocked() || destination->isLocked()) return D3DERR_INVALIDCALL;
  const RECT whole{0, 0, static_cast<LONG>(source->width()), static_cast<LONG>(source->height())};
  // Without source rectangles rectCount is ignored and the whole surface is copied once;
  // destPoints, if given, then supplies just its first point.
  const UINT count = sourceRects == nullptr ? 1 : rectCount;
  const UINT bpp = source->formatInfo().bytesPerPixel;
  for (UINT i = 0; i < count; ++i) {
    const RECT r = sourceRects == nullptr ? whole : sourceRects[i];
    // Without destination points a rectangle lands at the same coordinates it came from.
    const LONG dx = destPoints != nullptr ? destPoints[i].x : r.left;
    const LONG dy = destPoints != nullptr ? destPoints[i].y : r.top;
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    if (r.left < 0 || r.top < 0 || w <= 0 || h <= 0 || r.right > whole.right || r.bottom > whole.bottom || dx < 0 ||
        dy < 0 || dx + w > static_cast<LONG>(destination->width()) ||
        dy + h > static_cast<LONG>(destination->height())) {
      return D3DERR_INVALIDCALL;
    }
    const UINT ux = static_cast<UINT>(r.left), uy = static_cast<UINT>(r.top);
    const UINT uw = static_cast<UINT>(w), uh = static_cast<UINT>(h);
    if (source->hasMemory()) {
      // A CPU copy is the source's authoritative contents (managed and
      // system-memory surfaces): memory to memory, then on to GL.
      if (!destination->hasMemory()) return D3DERR_INVALIDCALL;
      for (UINT row = 0; row < uh; ++row) {
        // Offsets use each surface's own pitch, as the two may differ in width. At 4 bytes per
        // pixel and a pitch of 256, the pixel at column 8 of row 4 starts at 4 * 256 + 8 * 4 =
        // 1056.
        std::copy_n(source->bits() + static_cast<size_t>(uy + row) * source->pitch() + ux * bpp, uw * bpp,
                    destination->bits() + static_cast<size_t>(dy + row) * destination->pitch() + dx * bpp);
      }
      if (destination->hasGL()) destination->upload();
      continue;
    }
    if (!source->hasGL()) return D3DERR_INVALIDCALL;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
    source->attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
    // A destination can have both a CPU copy and GL storage; then both branches run, so the two
    // stay in step.
    if (destination->hasMemory()) {
      source->readBack(ux, uy, uw, uh,
                       destination->bits() + static_cast<size_t>(dy) * destination->pitch() + dx * bpp,
                       destination->pitch());
    }
    if (destination->hasGL()) {
      // A texture level or another target: copy inside GL.
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFramebuffer);
      destination->attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
      // An enabled scissor test would clip the blit.
      gl.enable(GL_SCISSOR_TEST, false);
      gl.colorMask(true, true, true, true);
      rasterDirty |= kRasterColourMask;
      glBlitFramebuffer(static_cast<GLint>(ux), static_cast<GLint>(uy), static_cast<GLint>(ux + uw),
                        static_cast<GLint>(uy + uh), dx, dy, dx + w, dy + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      // Renderbuffer 0 empties the attachment point whether it held a texture level or a
      // renderbuffer, so the copy framebuffer doesn't keep hold of the destination.
      glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    }
  }
  bindTargets();
  return D3D_OK;
}
