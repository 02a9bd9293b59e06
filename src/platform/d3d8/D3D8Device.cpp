#include "platform/d3d8/D3D8Device.h"

#include <SDL.h>

#include <cstring>
#include <string>

#include "platform/d3d8/D3D8Adapter.h"
#include "platform/d3d8/D3D8CubeTexture.h"
#include "platform/d3d8/D3D8Resource.h"
#include "platform/d3d8/D3D8Texture.h"
#include "platform/d3d8/TestSeamState.h"
#include "platform/sys/Console.h"
#include "platform/sys/DebugOutput.h"
#include "platform/sys/FaultInjection.h"
#include "platform/sys/LayerErrors.h"
#include "platform/sys/LoadPhases.h"
#include "platform/sys/WindowHandle.h"

// Resource hooks used by D3D8Resource.
void deviceHoldResource(D3D8Device* device, D3DPOOL pool) { device->holdResource(pool); }
void deviceDropResource(D3D8Device* device, D3DPOOL pool) { device->dropResource(pool); }
IDirect3DDevice8* deviceInterface(D3D8Device* device) { return device; }

namespace {

// A resource of these usages is a target.
constexpr DWORD kTargetUsage = D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL;

D3DMATRIX identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

DWORD floatBits(float value) {
  DWORD bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

void trace(const std::string& text) { OutputDebugStringA(("d3d8: " + text + "\n").c_str()); }

#ifndef NDEBUG
// The test builds (without NDEBUG) watch for GL errors: the driver reports
// each inside the call that raised it (synchronous output), so the report
// names that call. It goes to the debug channel and to the layer errors a
// test fails on (platform/sys/LayerErrors.h). Release builds leave the
// driver's debug output off, its cheapest state.
void APIENTRY reportGlError(GLenum /*source*/, GLenum type, GLuint /*id*/, GLenum /*severity*/, GLsizei /*length*/,
                            const GLchar* message, const void* /*user*/) {
  if (type != GL_DEBUG_TYPE_ERROR) return;
  const std::string text = std::string("GL error in ") + d3d8GlCallName + ": " + message;
  trace(text);
  sysRecordLayerError("d3d8: " + text);
}

void watchGlErrors(const GLFeatures& features) {
  if (!features.debugOutput) {
    // glGetError after every call would cost a round trip each; such a
    // driver (no 4.3, no KHR_debug) goes unwatched.
    trace("GL errors are not watched: the driver has no debug output");
    return;
  }
  glEnable(GL_DEBUG_OUTPUT);
  glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
  // Errors only: the driver need not format its other remarks.
  glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_FALSE);
  glDebugMessageControl(GL_DONT_CARE, GL_DEBUG_TYPE_ERROR, GL_DONT_CARE, 0, nullptr, GL_TRUE);
  glDebugMessageCallback(reportGlError, nullptr);
}
#endif

}  // namespace

HRESULT D3D8Device::create(D3D8Adapter* adapter, UINT adapterIndex, HWND window, D3DPRESENT_PARAMETERS& parameters,
                           D3D8Device** device) {
  if (window == nullptr || window->sdlWindow == nullptr) return D3DERR_INVALIDCALL;
  auto* created = new D3D8Device(adapter, adapterIndex, window->sdlWindow);
  const HRESULT result = created->open(parameters);
  if (FAILED(result)) {
    created->Release();
    return result;
  }
  *device = created;
  return D3D_OK;
}

D3D8Device::D3D8Device(D3D8Adapter* owner, UINT ordinal, SDL_Window* sdlWindow)
    : adapter(owner), adapterIndex(ordinal), window(sdlWindow) {
  adapter->AddRef();
}

HRESULT D3D8Device::open(D3DPRESENT_PARAMETERS& parameters) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  context = SDL_GL_CreateContext(window);
  if (context == nullptr) {
    const std::string reason = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
    trace(reason);
    // The fatal error that follows does not say why; the user reads it once
    // on the console, however many device set-ups are tried.
    static bool told = false;
    if (!told && !sysDebugLinesReachConsole()) sysWriteConsoleLine(("d3d8: " + reason).c_str());
    told = true;
    return D3DERR_NOTAVAILABLE;
  }
  SDL_GL_MakeCurrent(window, context);
  features = GLFeatures::learnFromCurrentContext();
#ifndef NDEBUG
  watchGlErrors(features);
#endif
  glGenFramebuffers(1, &drawFramebuffer);
  glGenFramebuffers(1, &readFramebuffer);
  glGenFramebuffers(1, &copyFramebuffer);
  glGenSamplers(D3D8_MAX_TEXTURE_STAGES, samplers);
  for (GLuint unit = 0; unit < D3D8_MAX_TEXTURE_STAGES; ++unit) glBindSampler(unit, samplers[unit]);
  glGenBuffers(1, &worldBuffer);
  gl.bindBuffer(GL_UNIFORM_BUFFER, worldBuffer);
  glBufferData(GL_UNIFORM_BUFFER, sizeof(world), nullptr, GL_DYNAMIC_DRAW);
  glBindBufferBase(GL_UNIFORM_BUFFER, kWorldMatrixBinding, worldBuffer);
  // Direct3D 8 defaults GL does not share: no dithering, flat shading takes
  // the first vertex.
  glDisable(GL_DITHER);
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glFrontFace(GL_CCW);
  // Point sizes come from the program; sprite coordinates start at the
  // sprite's top-left as drawn (targets are upside down for GL).
  glEnable(GL_PROGRAM_POINT_SIZE);
  glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  const HRESULT result = createBackBuffer(parameters);
  if (FAILED(result)) return result;
  resetStates();
  return D3D_OK;
}

D3D8Device::~D3D8Device() {
  if (context != nullptr) {
    SDL_GL_MakeCurrent(window, context);
    pacing.release();
    programs.clear();
    releaseBackBuffer();
    releaseVertexArrays();
    releaseBufferPool();
    glDeleteFramebuffers(1, &drawFramebuffer);
    glDeleteFramebuffers(1, &readFramebuffer);
    glDeleteFramebuffers(1, &copyFramebuffer);
    glDeleteSamplers(D3D8_MAX_TEXTURE_STAGES, samplers);
    glDeleteBuffers(1, &worldBuffer);
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
  }
  adapter->Release();
}

ULONG D3D8Device::AddRef() { return ++references; }

ULONG D3D8Device::Release() {
  const ULONG left = --references;
  if (left == 0) {
    // Bound resources hold the device; dropping the bindings lets the last
    // of them take it down.
    ++resourceReferences;
    releaseBindings();
    --resourceReferences;
    destroyIfUnused();
  }
  return left;
}

void D3D8Device::holdResource(D3DPOOL pool) {
  ++resourceReferences;
  if (pool == D3DPOOL_DEFAULT) ++defaultPoolResources;
}

void D3D8Device::dropResource(D3DPOOL pool) {
  --resourceReferences;
  if (pool == D3DPOOL_DEFAULT) --defaultPoolResources;
  destroyIfUnused();
}

void D3D8Device::destroyIfUnused() {
  if (references == 0 && resourceReferences == 0) delete this;
}

void D3D8Device::releaseBindings() {
  for (auto& texture : textures) {
    if (texture != nullptr) texture->Release();
    texture = nullptr;
  }
  if (stream != nullptr) stream->Release();
  stream = nullptr;
  if (indices != nullptr) indices->Release();
  indices = nullptr;
  if (renderTarget != nullptr) renderTarget->Release();
  renderTarget = nullptr;
  if (depthStencil != nullptr) depthStencil->Release();
  depthStencil = nullptr;
}

HRESULT D3D8Device::createBackBuffer(D3DPRESENT_PARAMETERS& parameters) {
  if (parameters.BackBufferWidth == 0 || parameters.BackBufferHeight == 0) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    if (parameters.BackBufferWidth == 0) parameters.BackBufferWidth = static_cast<UINT>(w > 0 ? w : 1);
    if (parameters.BackBufferHeight == 0) parameters.BackBufferHeight = static_cast<UINT>(h > 0 ? h : 1);
  }
  if (parameters.BackBufferFormat == D3DFMT_UNKNOWN) {
    D3DDISPLAYMODE mode{};
    adapter->GetAdapterDisplayMode(adapterIndex, &mode);
    parameters.BackBufferFormat = mode.Format != D3DFMT_UNKNOWN ? mode.Format : D3DFMT_X8R8G8B8;
  }
  const FormatInfo* colour = findFormat(parameters.BackBufferFormat);
  if (colour == nullptr || !colour->renderable) return D3DERR_INVALIDCALL;
  if (parameters.EnableAutoDepthStencil && !isDepthFormat(parameters.AutoDepthStencilFormat)) {
    return D3DERR_INVALIDCALL;
  }
  if (parameters.BackBufferCount == 0) parameters.BackBufferCount = 1;
  presentation = parameters;
  backBuffer = D3D8Surface::createRenderbuffer(
      this, {parameters.BackBufferWidth, parameters.BackBufferHeight, parameters.BackBufferFormat, D3DPOOL_DEFAULT,
             D3DUSAGE_RENDERTARGET},
      true);
  if (parameters.EnableAutoDepthStencil) {
    autoDepthStencil = D3D8Surface::createRenderbuffer(
        this, {parameters.BackBufferWidth, parameters.BackBufferHeight, parameters.AutoDepthStencilFormat,
               D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL},
        true);
  }
  renderTarget = backBuffer;
  renderTarget->AddRef();
  depthStencil = autoDepthStencil;
  if (depthStencil != nullptr) depthStencil->AddRef();
  bindTargets();
  // New buffers start defined: black, far depth, stencil 0.
  gl.enable(GL_SCISSOR_TEST, false);
  gl.colorMask(true, true, true, true);
  gl.depthMask(true);
  gl.stencilMask(0xFF);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClearDepth(1.0);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | (autoDepthStencil != nullptr ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : 0));
  applyWindowMode(parameters);
  rasterDirty = kRasterAll;
  return D3D_OK;
}

void D3D8Device::releaseBackBuffer() {
  if (backBuffer != nullptr) backBuffer->Release();
  backBuffer = nullptr;
  if (autoDepthStencil != nullptr) autoDepthStencil->Release();
  autoDepthStencil = nullptr;
}

// Full screen is a desktop-size window showing the back buffer scaled with
// its aspect kept: no real mode switch.
void D3D8Device::applyWindowMode(const D3DPRESENT_PARAMETERS& parameters) {
  const bool fullScreen = !parameters.Windowed;
  const bool isFullScreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (fullScreen && !isFullScreen) coverDisplay();
  if (!fullScreen && isFullScreen) uncoverDisplay();
  const bool immediate = parameters.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE;
  SDL_GL_SetSwapInterval(fullScreen && !immediate ? 1 : 0);
}

// The window is placed over its whole display before it asks to be full
// screen: a window manager carries out that request, and without one (a
// bare X server) nobody does, while SDL reports the display's size all the
// same. A placement the server carries out itself.
void D3D8Device::coverDisplay() {
  SDL_GetWindowPosition(window, &windowedPlace.x, &windowedPlace.y);
  SDL_GetWindowSize(window, &windowedPlace.width, &windowedPlace.height);
  SDL_Rect display{};
  if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &display) == 0) {
    SDL_SetWindowPosition(window, display.x, display.y);
    SDL_SetWindowSize(window, display.w, display.h);
  }
  SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// Back in a window: the place and size it had before it covered the display.
void D3D8Device::uncoverDisplay() {
  SDL_SetWindowFullscreen(window, 0);
  if (windowedPlace.width <= 0 || windowedPlace.height <= 0) return;
  SDL_SetWindowPosition(window, windowedPlace.x, windowedPlace.y);
  SDL_SetWindowSize(window, windowedPlace.width, windowedPlace.height);
}

void D3D8Device::resetStates() {
  std::memset(renderStates, 0, sizeof(renderStates));
  DWORD* rs = renderStates;
  rs[D3DRS_ZENABLE] = presentation.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
  rs[D3DRS_ZWRITEENABLE] = TRUE;
  rs[D3DRS_LASTPIXEL] = TRUE;
  rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_FOGEND] = floatBits(1.0f);
  rs[D3DRS_FOGDENSITY] = floatBits(1.0f);
  rs[D3DRS_STENCILFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILZFAIL] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  rs[D3DRS_STENCILMASK] = 0xFFFFFFFF;
  rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
  rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
  rs[D3DRS_CLIPPING] = TRUE;
  rs[D3DRS_LIGHTING] = TRUE;
  rs[D3DRS_COLORVERTEX] = TRUE;
  rs[D3DRS_LOCALVIEWER] = TRUE;
  rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  rs[D3DRS_POINTSIZE] = floatBits(1.0f);
  rs[D3DRS_POINTSCALE_A] = floatBits(1.0f);
  rs[D3DRS_POINTSIZE_MAX] = floatBits(64.0f);
  rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
  rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
  rs[D3DRS_COLORWRITEENABLE] = 0xF;
  rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
  for (DWORD stage = 0; stage < D3D8_MAX_TEXTURE_STAGES; ++stage) {
    DWORD* ts = stageStates[stage];
    std::memset(ts, 0, sizeof(stageStates[stage]));
    ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    ts[D3DTSS_TEXCOORDINDEX] = stage;
    ts[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
    ts[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
    ts[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
    ts[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
    ts[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    ts[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    ts[D3DTSS_MAXANISOTROPY] = 1;
    ts[D3DTSS_COLORARG0] = D3DTA_CURRENT;
    ts[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
    ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    samplerDirty[stage] = true;
    textureMatrix[stage] = identity();
  }
  for (auto& matrix : world) matrix = identity();
  worldsDirty = true;
  view = identity();
  projection = identity();
  material = D3DMATERIAL8{};
  lights.clear();
  std::memset(clipPlanes, 0, sizeof(clipPlanes));
  fvf = 0;
  vertexLayout = FvfLayout();
  setFullViewport();
  keyDirty = arraysDirty = true;
  rasterDirty = kRasterAll;
  for (auto& version : groupVersion) ++version;
}

HRESULT D3D8Device::TestCooperativeLevel() { return d3d8LostAnswer(); }

HRESULT D3D8Device::GetDirect3D(IDirect3D8** direct3D) {
  if (direct3D == nullptr) return D3DERR_INVALIDCALL;
  *direct3D = adapter;
  adapter->AddRef();
  return D3D_OK;
}

HRESULT D3D8Device::GetDeviceCaps(D3DCAPS8* caps) {
  if (caps == nullptr) return D3DERR_INVALIDCALL;
  *caps = layerCaps(adapterIndex, features);
  d3d8ApplyCapsOverride(*caps);
  return D3D_OK;
}

HRESULT D3D8Device::GetDisplayMode(D3DDISPLAYMODE* mode) {
  if (mode == nullptr) return D3DERR_INVALIDCALL;
  if (!presentation.Windowed) {
    *mode = {presentation.BackBufferWidth, presentation.BackBufferHeight, presentation.FullScreen_RefreshRateInHz,
             presentation.BackBufferFormat};
    return D3D_OK;
  }
  return adapter->GetAdapterDisplayMode(adapterIndex, mode);
}

HRESULT D3D8Device::Reset(D3DPRESENT_PARAMETERS* parameters) {
  makeCurrent();
  if (parameters == nullptr) return D3DERR_INVALIDCALL;
  if (sysShouldFail("Reset")) return D3DERR_INVALIDCALL;
  if (d3d8StillLost()) return D3DERR_DEVICELOST;
  // The device's own references (bound textures, streams, targets) go
  // first: a reset unbinds everything anyway.
  releaseBindings();
#ifndef NDEBUG
  // Direct3D refuses a reset while the program still holds default-pool
  // resources or extra references on the back buffer; keeping that catches
  // callers that would fail on the real interface.
  const bool extraBackBufferReferences =
      backBuffer->standaloneReferences() > 1 ||
      (autoDepthStencil != nullptr && autoDepthStencil->standaloneReferences() > 1);
  if (defaultPoolResources > 0 || extraBackBufferReferences) {
    trace("Reset refused: " + std::to_string(defaultPoolResources) + " default-pool resources alive" +
          (extraBackBufferReferences ? ", back-buffer surfaces still referenced" : ""));
    renderTarget = backBuffer;
    renderTarget->AddRef();
    depthStencil = autoDepthStencil;
    if (depthStencil != nullptr) depthStencil->AddRef();
    bindTargets();
    setFullViewport();
    return D3DERR_INVALIDCALL;
  }
#endif
  D3DPRESENT_PARAMETERS wanted = *parameters;
  releaseBackBuffer();
  const HRESULT result = createBackBuffer(wanted);
  if (FAILED(result)) {
    // Keep a usable back buffer of the former shape.
    D3DPRESENT_PARAMETERS former = presentation;
    createBackBuffer(former);
    resetStates();
    return result;
  }
  *parameters = wanted;
  resetStates();
  // The drawing before the reset is no batch of the drawing after it.
  pacing.release();
  d3d8MarkReset();
  return D3D_OK;
}

HRESULT D3D8Device::Present(const RECT* /*sourceRect*/, const RECT* /*destRect*/, HWND /*destWindowOverride*/,
                            const void* /*dirtyRegion*/) {
  LoadPhases::Scope phase(LoadPhase::drawing);
  if (sysShouldFail("Present")) d3d8LoseDevice(1);
  if (d3d8IsLost()) return D3DERR_DEVICELOST;
  if (inScene) return D3DERR_INVALIDCALL;
  makeCurrent();
  int windowWidth = 0, windowHeight = 0;
  SDL_GL_GetDrawableSize(window, &windowWidth, &windowHeight);
  const int w = static_cast<int>(presentation.BackBufferWidth), h = static_cast<int>(presentation.BackBufferHeight);
  int x0 = 0, y0 = 0, x1 = windowWidth, y1 = windowHeight;
  if (!presentation.Windowed && windowWidth > 0 && windowHeight > 0) {
    // Full screen keeps the aspect of the chosen mode.
    const double scale = std::min(static_cast<double>(windowWidth) / w, static_cast<double>(windowHeight) / h);
    const int shownW = static_cast<int>(w * scale), shownH = static_cast<int>(h * scale);
    x0 = (windowWidth - shownW) / 2;
    y0 = (windowHeight - shownH) / 2;
    x1 = x0 + shownW;
    y1 = y0 + shownH;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
  backBuffer->attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  gl.enable(GL_SCISSOR_TEST, false);
  gl.colorMask(true, true, true, true);
  // Only the bars beside a full-screen picture of another aspect need it.
  if (x0 > 0 || y0 > 0 || x1 < windowWidth || y1 < windowHeight) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // Rows are stored top first: flip on the way to the window.
  const bool scaled = (x1 - x0) != w || (y1 - y0) != h;
  glBlitFramebuffer(0, 0, w, h, x0, y1, x1, y0, GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST);
  SDL_GL_SwapWindow(window);
  bindTargets();
  rasterDirty |= kRasterColourMask;
  d3d8Counters().presents++;
  d3d8EndFrame();
  return D3D_OK;
}

void D3D8Device::makeCurrent() {
  // Cheap when current already; other windows (a dialog) may have taken GL.
  if (SDL_GL_GetCurrentContext() != context) SDL_GL_MakeCurrent(window, context);
}

HRESULT D3D8Device::BeginScene() {
  makeCurrent();
  if (inScene) return D3DERR_INVALIDCALL;
  inScene = true;
  return D3D_OK;
}

HRESULT D3D8Device::EndScene() {
  if (!inScene) return D3DERR_INVALIDCALL;
  inScene = false;
  glFlush();
  return D3D_OK;
}

HRESULT D3D8Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture8** texture) {
  makeCurrent();
  if (texture == nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (sysShouldFail("CreateTexture")) return D3DERR_OUTOFVIDEOMEMORY;
  const auto largest = static_cast<UINT>(features.largestTexture((usage & kTargetUsage) != 0));
  if (width == 0 || height == 0 || width > largest || height > largest) return D3DERR_INVALIDCALL;
  // Render targets and depth textures exist in the default pool only, with
  // one level.
  if ((usage & kTargetUsage) != 0 && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  // Depth formats make depth-stencil textures only.
  if (isDepthFormat(format) != ((usage & D3DUSAGE_DEPTHSTENCIL) != 0)) return D3DERR_INVALIDCALL;
  if (!layerSupports(usage, D3DRTYPE_TEXTURE, format) && !(pool == D3DPOOL_SYSTEMMEM && findFormat(format))) {
    return D3DERR_INVALIDCALL;
  }
  if ((usage & kTargetUsage) != 0) levels = 1;
  D3D8Texture* created = D3D8Texture::create(this, width, height, levels, usage, format, pool);
  if (created == nullptr) return D3DERR_INVALIDCALL;
  *texture = created;
  return D3D_OK;
}

HRESULT D3D8Device::CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DCubeTexture8** cubeTexture) {
  makeCurrent();
  if (cubeTexture == nullptr) return D3DERR_INVALIDCALL;
  *cubeTexture = nullptr;
  if (sysShouldFail("CreateCubeTexture")) return D3DERR_OUTOFVIDEOMEMORY;
  if (edgeLength == 0 || edgeLength > static_cast<UINT>(features.largestCubeTexture((usage & kTargetUsage) != 0))) {
    return D3DERR_INVALIDCALL;
  }
  if ((usage & D3DUSAGE_DEPTHSTENCIL) != 0) return D3DERR_INVALIDCALL;
  // Render-target faces exist in the default pool only, with one level.
  if ((usage & D3DUSAGE_RENDERTARGET) != 0 && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  if (!layerSupports(usage, D3DRTYPE_CUBETEXTURE, format) && !(pool == D3DPOOL_SYSTEMMEM && findFormat(format))) {
    return D3DERR_INVALIDCALL;
  }
  if (usage & D3DUSAGE_RENDERTARGET) levels = 1;
  D3D8CubeTexture* created = D3D8CubeTexture::create(this, edgeLength, levels, usage, format, pool);
  if (created == nullptr) return D3DERR_INVALIDCALL;
  *cubeTexture = created;
  return D3D_OK;
}

HRESULT D3D8Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD vertexFvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer8** vertexBuffer) {
  makeCurrent();
  if (vertexBuffer == nullptr) return D3DERR_INVALIDCALL;
  *vertexBuffer = nullptr;
  if (sysShouldFail("CreateVertexBuffer")) return D3DERR_OUTOFVIDEOMEMORY;
  if (length == 0) return D3DERR_INVALIDCALL;
  *vertexBuffer = new D3D8VertexBuffer(this, length, usage, vertexFvf, pool);
  return D3D_OK;
}

HRESULT D3D8Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer8** indexBuffer) {
  makeCurrent();
  if (indexBuffer == nullptr) return D3DERR_INVALIDCALL;
  *indexBuffer = nullptr;
  if (sysShouldFail("CreateIndexBuffer")) return D3DERR_OUTOFVIDEOMEMORY;
  if (length == 0 || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) return D3DERR_INVALIDCALL;
  *indexBuffer = new D3D8IndexBuffer(this, length, usage, format, pool);
  return D3D_OK;
}

HRESULT D3D8Device::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multiSample, IDirect3DSurface8** surface) {
  makeCurrent();
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (sysShouldFail("CreateDepthStencilSurface")) return D3DERR_OUTOFVIDEOMEMORY;
  const auto largest = static_cast<UINT>(features.largestTarget());
  if (width == 0 || height == 0 || width > largest || height > largest || !isDepthFormat(format) ||
      multiSample != D3DMULTISAMPLE_NONE) {
    return D3DERR_INVALIDCALL;
  }
  *surface = D3D8Surface::createRenderbuffer(this, {width, height, format, D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL},
                                             false);
  return D3D_OK;
}
