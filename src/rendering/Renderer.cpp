// The renderer's device, frame, transforms, targets and factories.
#include "rendering/Renderer.h"

#include "foundation/Diagnostics.h"
#include "foundation/String.h"
#include "platform/d3d8/WarmingDraws.h"
#include "platform/d3dx/D3DX8Math.h"
#include "rendering/BumpEnvTexture.h"
#include "rendering/CubeRenderTarget.h"
#include "rendering/CubeTexture.h"
#include "rendering/DepthTarget.h"
#include "rendering/FullScreenWindow.h"
#include "rendering/NormalMapTexture.h"
#include "rendering/RenderTarget.h"
#include "rendering/Renderable.h"
#include "rendering/SphereMapTexture.h"
#include "rendering/Texture.h"

// Must be filled before Renderer::init. createDevice takes this reference over and nulls the
// global, so it serves one renderer, whose destructor releases it.
IDirect3D8* direct3DInterface = nullptr;
int frameTriangleCount = 0;

namespace {
constexpr float kPi = 3.14159265358979f;

// Copies row by row: element 13 goes to row 13 / 4 = 3, column 13 % 4 = 1, which is Direct3D's
// place for the y translation.
D3DMATRIX toD3D(const Matrix& m) {
  D3DMATRIX d;
  for (int i = 0; i < 16; ++i) d.m[i / 4][i % 4] = m.m[i];
  return d;
}

// Behaviour flags tried in order until the device can be created.
const DWORD kHardwareFallbacks[] = {
    D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE,
    D3DCREATE_HARDWARE_VERTEXPROCESSING,
    D3DCREATE_MIXED_VERTEXPROCESSING,
    D3DCREATE_SOFTWARE_VERTEXPROCESSING,
};
}  // namespace

// Only the settings exist after construction; the device is made in init, and until then calls
// that use it must not be made.
Renderer::Renderer() : settings(new DeviceSettings) {
  for (bool& gate : writeEnabled) gate = true;
}

Renderer::~Renderer() {
  if (device != nullptr) {
    // No stage may keep a texture of a renderer that is gone, gate or not.
    writeEnabled[RenderGate::textureBinding] = true;
    for (int stage = 0; stage < kTextureStageCount; ++stage) setTexture(stage, nullptr);
  }
  // Dropping the scratch target runs its destructor, which calls removeRenderTarget, so it must
  // happen while the lists and the device still exist.
  warmingTarget = RefPtr<RenderTarget>();
  // The lists hold bare pointers, so clearing them destroys no target. A target's destructor calls
  // back into its renderer, so targets held elsewhere must be gone before the renderer is.
  cubeTargets.clear();
  renderTargets.clear();
  sortedIndices = RefPtr<IndexBuffer>();
  freeSnapshots.clear();
  delete settings;
  settings = nullptr;
  if (device != nullptr) device->Release();
  device = nullptr;
  if (direct3D != nullptr) direct3D->Release();
  direct3D = nullptr;
}

// Device ----------------------------------------------------------------------

namespace {
constexpr int kScratchSize = 64;
}  // namespace

// The scratch target doubles as the switch: prepareDrawing turns warming draws on only while
// warmingTarget is set. Turning it on again forgets the earlier draws and makes a new target.
void Renderer::setWarmingDraws(bool on) {
  WarmingDraws::forget();
  warmingTarget = RefPtr<RenderTarget>();
  if (!on) return;
  warmingTarget = createRenderTarget();
  warmingTarget->resize(kScratchSize, kScratchSize);
}

// Draws the item once into a 64 x 64 scratch target outside a frame, so nothing of it reaches the
// current target. Without a warming target a temporary one is made and goes away on return.
void Renderer::prepareDrawing(Renderable& item, int passFlags) {
  // A nested beginScene would reset the open frame's states and empty its deferred queue, and
  // endScene would then close the frame's scene.
  if (sceneOpen) {
    trace("Renderer::prepareDrawing - called inside a frame, nothing prepared");
    return;
  }
  RefPtr<RenderTarget> scratch = warmingTarget;
  if (scratch.isNull()) {
    scratch = createRenderTarget();
    scratch->resize(kScratchSize, kScratchSize);
  }
  // The wrapper holds references to the current surfaces, so they can be set again after the
  // scratch draw.
  RefPtr<RenderTarget> kept = getTarget();
  const Viewport keptViewport = viewport;
  const Matrix keptCamera = cameraMatrix;
  const Matrix keptWorld = worldMatrices[0];
  if (FAILED(device->SetRenderTarget(scratch->getSurface(), scratch->getDepthSurface()))) return;
  beginScene();
  WarmingDraws::setOn(!warmingTarget.isNull());
  item.render(nullptr, passFlags);
  endScene();
  // Switched off only after endScene, because endScene draws the deferred queue and those draws
  // belong to the item too.
  WarmingDraws::setOn(false);
  if (FAILED(device->SetRenderTarget(kept->getSurface(), kept->getDepthSurface()))) {
    fatalError("Renderer::prepareDrawing - couldn't restore the target");
  }
  // SetRenderTarget sets the device's viewport to the whole new target, so the kept viewport must
  // be set after the switch back. setViewport also reloads the projection for its aspect.
  setViewport(keptViewport);
  setCameraMatrix(keptCamera);
  setObjectTransform(keptWorld, 0);
}

// Fills the settings first, since createDevice and its checks read them. If the device cannot be
// made, init stops with `device` null, a case reset and respondToLostDevice handle.
void Renderer::init(HWND window, int width, int height, bool fullScreen, bool stencil,
                    bool softwareVertexProcessing, const TextureFormat& renderTargetFormat, unsigned adapter,
                    int refreshRate) {
  int formatIndex = renderTargetFormat.getFormat();
  settings->window = window;
  settings->width = width;
  settings->height = height;
  settings->fullScreen = fullScreen;
  settings->stencil = stencil;
  settings->softwareVertexProcessing = softwareVertexProcessing;
  // A windowed start stores 640 x 480 here, and presentParameters reads this pair, not width and
  // height, once full screen is on.
  settings->fullScreenWidth = fullScreen ? width : 640;
  settings->fullScreenHeight = fullScreen ? height : 480;
  // A negative index means the format has no table entry and must not be used to read the table.
  settings->fullScreenFormat = formatIndex >= 0 ? textureFormatTable[formatIndex] : D3DFMT_UNKNOWN;
  settings->adapter = adapter;
  settings->refreshRate = refreshRate;
  if (!createDevice()) return;
  D3DCAPS8 deviceCaps{};
  device->GetDeviceCaps(&deviceCaps);
  caps.fillFrom(deviceCaps);
  refreshTextureFormatSupport();
  resetRenderStates();
  resetTextureStageStates();
  writeEnabled[RenderGate::deferredMode] = true;
  globalTransform.setIdentity();
  mirrored = false;
}

// Direct3D answers whether a texture format works for a given display format, so the adapter's
// current mode is read first and the lambda asks about one format at a time.
void Renderer::refreshTextureFormatSupport() {
  D3DDISPLAYMODE mode{};
  direct3D->GetAdapterDisplayMode(settings->adapter, &mode);
  TextureFormat::checkSupport([&](D3DFORMAT format) {
    return direct3D->CheckDeviceFormat(settings->adapter, D3DDEVTYPE_HAL, mode.Format, 0, D3DRTYPE_TEXTURE, format);
  });
}

// Returns true for a windowed device. A window must share the desktop's format; full screen uses
// the format chosen in init and stores the desktop's in windowedFormat for a later switch back. A
// failed check is reported but does not change the result.
bool Renderer::checkDisplayFormats(D3DFORMAT& adapterFormat, D3DFORMAT& backBufferFormat) {
  D3DDISPLAYMODE desktop{};
  if (FAILED(direct3D->GetAdapterDisplayMode(settings->adapter, &desktop))) {
    fatalError("Unable to detect Desktop DisplayMode");
  }
  bool windowed = !settings->fullScreen;
  if (windowed) {
    adapterFormat = desktop.Format;
  } else {
    settings->windowedFormat = desktop.Format;
    adapterFormat = settings->fullScreenFormat;
  }
  backBufferFormat = adapterFormat;
  if (FAILED(direct3D->CheckDeviceType(settings->adapter, D3DDEVTYPE_HAL, adapterFormat, backBufferFormat,
                                       windowed ? TRUE : FALSE))) {
    fatalError("Unable to assign windowed device");
  }
  if (FAILED(direct3D->CheckDeviceFormat(settings->adapter, D3DDEVTYPE_HAL, adapterFormat, D3DUSAGE_RENDERTARGET,
                                         D3DRTYPE_SURFACE, backBufferFormat))) {
    fatalError("Unable to assign windowed device check");
  }
  return windowed;
}

// Two separate questions: whether the adapter offers the depth format at all, and whether it may
// be paired with this back-buffer format. A format can pass the first and fail the second. There
// is no result; tryCreateDevice settles what happens next.
void Renderer::checkDepthFormat(D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat, D3DFORMAT depthFormat) {
  bool stencil = settings->stencil;
  if (FAILED(direct3D->CheckDeviceFormat(settings->adapter, D3DDEVTYPE_HAL, adapterFormat, D3DUSAGE_DEPTHSTENCIL,
                                         D3DRTYPE_SURFACE, depthFormat))) {
    fatalError(stencil ? "Unable to use 32Bit 8-Stencil 24-Depth disable Shadows" : "Unable to use 16Bit 16-Depth");
  }
  if (FAILED(direct3D->CheckDepthStencilMatch(settings->adapter, D3DDEVTYPE_HAL, adapterFormat, backBufferFormat,
                                              depthFormat))) {
    fatalError(stencil ? "Unable to use 32Bit 8-Stencil 24-Depth 2 disable Shadows"
                       : "Unable to use 16Bit 16-Depth 2");
  }
}

// Sets `device` only on success. With software processing requested there is a single attempt;
// otherwise the table is tried from pure hardware down to software, and the first behaviour the
// device accepts wins.
bool Renderer::tryCreateDevice(D3DPRESENT_PARAMETERS& parameters) {
  auto attempt = [&](DWORD behaviour) {
    IDirect3DDevice8* created = nullptr;
    HRESULT hr = direct3D->CreateDevice(settings->adapter, D3DDEVTYPE_HAL, settings->window, behaviour, &parameters,
                                        &created);
    if (FAILED(hr)) return false;
    device = created;
    return true;
  };
  if (settings->softwareVertexProcessing) return attempt(D3DCREATE_SOFTWARE_VERTEXPROCESSING);
  for (DWORD behaviour : kHardwareFallbacks) {
    if (attempt(behaviour)) return true;
  }
  return false;
}

bool Renderer::createDevice() {
  direct3D = direct3DInterface;
  direct3DInterface = nullptr;
  if (direct3D == nullptr) {
    fatalError("Couldn't create Direct3D-Device");
    return false;
  }
  D3DFORMAT adapterFormat = D3DFMT_UNKNOWN;
  D3DFORMAT backBufferFormat = D3DFMT_UNKNOWN;
  bool windowed = checkDisplayFormats(adapterFormat, backBufferFormat);
  // The stencil bits come with the 32-bit format, 24 for depth and 8 for stencil. clear() looks at
  // the same setting, so its flags match the buffer made here.
  D3DFORMAT depthFormat = settings->stencil ? D3DFMT_D24S8 : D3DFMT_D16;
  checkDepthFormat(adapterFormat, backBufferFormat, depthFormat);

  D3DPRESENT_PARAMETERS parameters{};
  parameters.BackBufferCount = 1;
  parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  parameters.hDeviceWindow = settings->window;
  parameters.EnableAutoDepthStencil = TRUE;
  parameters.AutoDepthStencilFormat = depthFormat;
  parameters.BackBufferFormat = backBufferFormat;
  parameters.Windowed = windowed ? TRUE : FALSE;
  // In a window these fields stay zero: Direct3D then takes the size from the window's client
  // area, and a windowed device accepts no refresh rate.
  if (!windowed) {
    parameters.BackBufferWidth = static_cast<UINT>(settings->fullScreenWidth);
    parameters.BackBufferHeight = static_cast<UINT>(settings->fullScreenHeight);
    parameters.FullScreen_RefreshRateInHz = static_cast<UINT>(settings->refreshRate);
  }

  // Kept for presentParameters, so a reset asks for the same formats the device was created with.
  settings->depthFormat = depthFormat;
  settings->swapEffect = D3DSWAPEFFECT_DISCARD;
  settings->backBufferFormat = backBufferFormat;
  if (windowed) {
    settings->windowedFormat = backBufferFormat;
    settings->fullScreenFormat = backBufferFormat;
  } else {
    settings->fullScreenFormat = backBufferFormat;
  }

  if (!tryCreateDevice(parameters)) {
    fatalError("Couldn't create Direct3D-Device");
    return false;
  }
  // The device is already full screen, so noReset is true: only the window's style and the stored
  // settings follow.
  if (!windowed) setFullScreen(true, settings->fullScreenWidth, settings->fullScreenHeight, true);
  return true;
}

// Frame -----------------------------------------------------------------------

void Renderer::clear(int flags, const Color& color, int /*stencil*/, float z) {
  // With Direct3D's flags target 1, depth 2 and stencil 4, a call with 3 becomes 7 when there is a
  // stencil buffer, and 7 becomes 3 when there is none.
  DWORD clearFlags = static_cast<DWORD>(flags);
  // The stencil buffer is cleared whenever there is one, and never asked
  // for without one: the device would refuse the whole clear.
  if (settings->stencil) {
    clearFlags |= D3DCLEAR_STENCIL;
  } else {
    clearFlags &= ~static_cast<DWORD>(D3DCLEAR_STENCIL);
  }
  // The stencil parameter is not used: the buffer is filled with 128, so stencil tests have to
  // count from that value.
  device->Clear(0, nullptr, clearFlags, color.toARGB(), z, 128);
}

// Each scene starts with no remembered buffers, default states and an empty deferred queue, so a
// drawable cannot count on anything set in an earlier scene.
void Renderer::beginScene() {
  VertexBuffer::forgetActive();
  IndexBuffer::forgetActive();
  for (int stage = 0; stage < kTextureStageCount; ++stage) setTexture(stage, nullptr);
  resetRenderStates();
  resetTextureStageStates();
  device->BeginScene();
  sceneOpen = true;
  // Every gate opens again with the defaults, the deferred-mode gate too.
  writeEnabled[RenderGate::deferredMode] = true;
  // Follows the opening of the gate that guards it; a closed gate could keep the mode from being
  // set.
  setDeferredMode(1);
  clearDeferred();
}

void Renderer::endScene() {
  // Queued draws need the device's scene still open, so they come before EndScene.
  drawDeferred();
  device->EndScene();
  sceneOpen = false;
  clearDeferred();
}

// Returns 1 only for a lost device; other failures of Present give 0 like success.
int Renderer::present() {
  if (device->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST) {
    trace("Renderer::present - deviceLost");
    return 1;
  }
  return 0;
}

// Returns 0 when the frame may be drawn and 1 when it must be skipped. While the device is still
// lost nothing is tried; once it can be reset, a successful reset lets drawing go on in the same
// call.
int Renderer::respondToLostDevice() {
  // Without a device (creation failed and the quit is pending) there is no frame to draw.
  if (device == nullptr) return 1;
  HRESULT level = device->TestCooperativeLevel();
  if (level == D3DERR_DEVICELOST) return 1;
  // A reset the device refused earlier is tried again, whatever the device says.
  if (level != D3DERR_DEVICENOTRESET && !resetOutstanding) return 0;
  if (!reset()) {
    trace("Renderer::respondToLostDevice - cannot reset");
    return 1;
  }
  return 0;
}

void Renderer::resize(int width, int height) {
  // A size of 0 x 600 becomes 4 x 600. A zero in the present parameters would mean the window's
  // client size instead of a size of its own.
  settings->width = width < 4 ? 4 : width;
  settings->height = height < 4 ? 4 : height;
  reset();
}

// The window's style changes before the reset in both directions. Its old placement is restored
// only afterwards, when the device is no longer full screen. With noReset the settings change but
// the device does not.
void Renderer::setFullScreen(bool fullScreen, int width, int height, bool noReset) {
  settings->width = width;
  settings->height = height;
  settings->fullScreen = fullScreen;
  if (fullScreen) {
    saveWindowAndMakeFullScreen(settings->window);
    settings->backBufferFormat = settings->fullScreenFormat;
  } else {
    restoreWindowStyle(settings->window);
    settings->backBufferFormat = settings->windowedFormat;
  }
  if (!noReset) reset();
  if (!fullScreen) restoreWindowPlacement(settings->window);
}

// Rebuilds from the settings what createDevice passed, except that a window's size is now given
// explicitly instead of left at zero.
D3DPRESENT_PARAMETERS Renderer::presentParameters() const {
  D3DPRESENT_PARAMETERS parameters{};
  bool full = settings->fullScreen;
  parameters.BackBufferWidth = static_cast<UINT>(full ? settings->fullScreenWidth : settings->width);
  parameters.BackBufferHeight = static_cast<UINT>(full ? settings->fullScreenHeight : settings->height);
  if (full) parameters.FullScreen_RefreshRateInHz = static_cast<UINT>(settings->refreshRate);
  parameters.BackBufferFormat = settings->backBufferFormat;
  parameters.BackBufferCount = 1;
  parameters.SwapEffect = static_cast<D3DSWAPEFFECT>(settings->swapEffect);
  parameters.Windowed = full ? FALSE : TRUE;
  parameters.EnableAutoDepthStencil = TRUE;
  parameters.AutoDepthStencilFormat = settings->depthFormat;
  parameters.hDeviceWindow = settings->window;
  return parameters;
}

// Reset fails while resources in the default pool or references to the back buffer are still held,
// so wrappers give up their surfaces here too.
void Renderer::releaseTargetsForReset(const Array<CubeRenderTarget*>& cubes, const Array<RenderTarget*>& targets) {
  for (int i = 0; i < cubes.getCount(); ++i) cubes[i]->releaseResources();
  for (int i = 0; i < targets.getCount(); ++i) targets[i]->releaseResources();
}

// Both device calls add a reference, and the target takes it over, so nothing is released here.
// The target must hold no colour surface yet, since RenderTarget::setTarget refuses a second one.
void Renderer::wrapBackBuffer(RenderTarget* target) {
  IDirect3DSurface8* colour = nullptr;
  IDirect3DSurface8* depth = nullptr;
  if (FAILED(device->GetRenderTarget(&colour))) {
    fatalError("Renderer::getTarget - failed to get target");
    colour = nullptr;
  }
  target->setTarget(colour);
  if (FAILED(device->GetDepthStencilSurface(&depth))) {
    fatalError("Renderer::getTarget - failed to get depthStencil");
    depth = nullptr;
  }
  target->setDepthSurface(depth);
}

void Renderer::recreateTargetsAfterReset(const Array<CubeRenderTarget*>& cubes,
                                         const Array<RenderTarget*>& targets) {
  for (int i = 0; i < cubes.getCount(); ++i) cubes[i]->create();
  for (int i = 0; i < targets.getCount(); ++i) {
    if (targets[i]->isBackBufferWrapper()) {
      wrapBackBuffer(targets[i]);
    } else {
      targets[i]->create();
    }
  }
}

bool Renderer::reset() {
  if (device == nullptr) return false;
  D3DPRESENT_PARAMETERS parameters = presentParameters();
  // Copies: re-creating a target registers and removes a temporary wrapper.
  Array<CubeRenderTarget*> cubes;
  cubes = cubeTargets;
  Array<RenderTarget*> targets;
  targets = renderTargets;
  releaseTargetsForReset(cubes, targets);
  bool succeeded = SUCCEEDED(device->Reset(&parameters));
  // Remembered so respondToLostDevice tries again even when the device no longer reports that it
  // needs a reset.
  resetOutstanding = !succeeded;
  if (succeeded) {
    // The device lost its bindings together with its states.
    VertexBuffer::forgetActive();
    IndexBuffer::forgetActive();
  }
  recreateTargetsAfterReset(cubes, targets);
  // Reset puts the device's viewport and transforms back to defaults. The new viewport covers the
  // size in the settings and keeps the old depth range.
  setViewport(Viewport(0.0f, 0.0f, static_cast<float>(settings->width), static_cast<float>(settings->height),
                       viewport.getMinZ(), viewport.getMaxZ()));
  setFrustum(frustum);
  return succeeded;
}

// Transforms ------------------------------------------------------------------

void Renderer::setFrustum(const Frustum& newFrustum) {
  // Kept because setViewport and reset build the projection again from it, and setCubeTarget takes
  // its depth range.
  frustum = newFrustum;
  Matrix projection;
  projection.setProjection(frustum, aspect);
  D3DMATRIX d = toD3D(projection);
  device->SetTransform(D3DTS_PROJECTION, &d);
}

void Renderer::setCameraMatrix(const Matrix& camera) {
  cameraMatrix = camera;
  // The camera matrix places the camera in the world, and the device wants the opposite step: a
  // camera at z = -10 gives a view that moves the world by +10. cameraMatrix keeps the matrix
  // before inversion.
  Matrix view = camera;
  view.invert();
  D3DMATRIX d = toD3D(view);
  device->SetTransform(D3DTS_VIEW, &d);
}

Matrix Renderer::getObjectTransform(int index) const {
  // An index out of range gives the identity instead of reading past the array.
  return index >= 0 && index < kWorldMatrixCount ? worldMatrices[index] : Matrix();
}

void Renderer::setObjectTransform(const Matrix& m, int index) {
  if (index < 0 || index >= kWorldMatrixCount) return;
  Matrix world = m * globalTransform;
  D3DMATRIX d = toD3D(world);
  if (FAILED(device->SetTransform(D3DTS_WORLDMATRIX(static_cast<UINT>(index)), &d))) {
    fatalError("Renderer::setObjectTransform - unknown errrrrrooorrr");
  }
  // The product with globalTransform is stored, so getObjectTransform returns the combined matrix,
  // not the argument given here. An index out of range has already returned without any effect.
  worldMatrices[index] = world;
}

void Renderer::setTextureTransform(const Matrix& m, int stage) {
  D3DMATRIX d = toD3D(m);
  // The texture transform ids are consecutive, so stage 2 gives D3DTS_TEXTURE2. The stage is not
  // checked here.
  device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage), &d);
}

Matrix Renderer::getTextureTransform(int stage) {
  D3DMATRIX d{};
  device->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage), &d);
  Matrix m;
  m.setFromD3DX(d);
  return m;
}

void Renderer::setViewport(const Viewport& newViewport) {
  // The casts cut off fractions: a width of 799.9 reaches the device as 799, while `viewport` and
  // the aspect keep the exact value.
  D3DVIEWPORT8 d;
  d.X = static_cast<DWORD>(newViewport.getX());
  d.Y = static_cast<DWORD>(newViewport.getY());
  d.Width = static_cast<DWORD>(newViewport.getWidth());
  d.Height = static_cast<DWORD>(newViewport.getHeight());
  d.MinZ = newViewport.getMinZ();
  d.MaxZ = newViewport.getMaxZ();
  device->SetViewport(&d);
  viewport = newViewport;
  // A viewport without width (none set yet) has no aspect: the last one stays.
  if (newViewport.getWidth() != 0.0f) aspect = newViewport.getHeight() / newViewport.getWidth();
  // The projection depends on the aspect, which is height over width: 800 x 600 gives 0.75.
  // Without this reload the picture would be stretched after a change of shape.
  setFrustum(frustum);
}

void Renderer::setClipPlane(int index, const Quaternion& plane) {
  // The quaternion only carries the four plane coefficients. Points with a*x + b*y + c*z + d >= 0
  // are kept, so (0, 1, 0, -2) keeps what lies at y = 2 or above.
  const float coefficients[4] = {plane.getX(), plane.getY(), plane.getZ(), plane.getW()};
  if (FAILED(device->SetClipPlane(static_cast<DWORD>(index), coefficients))) {
    fatalError("Renderer::setClipPlane - failed dunno why");
  }
}

// Targets ---------------------------------------------------------------------

// The device drops a texture from the stages when it becomes the target (a
// texture is never sampled and drawn into at once); the stage table follows,
// whatever the binding gate says, so the next setTexture binds it again.
void Renderer::forgetBoundTarget(BaseTexture* target) {
  // Goes through all stages without stopping at a match, since one texture can be bound to
  // several.
  for (int stage = 0; stage < kTextureStageCount; ++stage) {
    if (boundTextures[stage] != target) continue;
    target->unbind(stage);
    boundTextures[stage] = nullptr;
  }
}

// What the frame queued in deferred mode belongs to the target it was queued
// for: it is drawn before every switch, not into the next target, where it
// would vanish from the picture.
void Renderer::setTarget(RenderTarget* target) {
  drawDeferred();
  forgetBoundTarget(target);
  // The device's own scene calls are used because Renderer::endScene and beginScene would unbind
  // the textures and reset the states in the middle of a frame.
  device->EndScene();
  if (FAILED(device->SetRenderTarget(target->getSurface(), target->getDepthSurface()))) {
    fatalError("Renderer::setTarget - failed");
  }
  device->BeginScene();
}

void Renderer::setCubeTarget(CubeRenderTarget* target, int face) {
  drawDeferred();
  forgetBoundTarget(target);
  device->EndScene();
  // A quarter turn of view over the kept frustum's depth range; without a
  // range (no frustum set yet) the identity, as Matrix::setProjection gives.
  D3DXMATRIX projection;
  // With near 1 and far 101 the depth scale far / (far - near) is 1.01; equal values would divide
  // by zero. A quarter turn at aspect 1 gives x and y scales of 1, so the six faces meet at their
  // edges.
  if (frustum.getNear() != frustum.getFar()) {
    D3DXMatrixPerspectiveFovLH(&projection, kPi / 2.0f, 1.0f, frustum.getNear(), frustum.getFar());
  } else {
    static_cast<D3DMATRIX&>(projection) = toD3D(Matrix());
  }
  // Goes straight to the device and leaves `frustum` alone. The ordinary projection returns with
  // the next setFrustum or setViewport; setTarget alone does not bring it back.
  device->SetTransform(D3DTS_PROJECTION, &projection);
  IDirect3DSurface8* faceSurface = target->getFaceSurface(face);
  if (FAILED(device->SetRenderTarget(faceSurface, target->getDepthSurface()))) {
    fatalError("Renderer::setCubeTarget - failed");
  }
  // getFaceSurface hands over a reference. The device holds its own after SetRenderTarget, and one
  // left here would make a later reset fail.
  if (faceSurface != nullptr) faceSurface->Release();
  device->BeginScene();
}

// Each call makes a new wrapper around whatever target is set now. It is registered so a reset can
// take its surfaces away and give it the new ones, and its destructor unregisters it.
RefPtr<RenderTarget> Renderer::getTarget() {
  RefPtr<RenderTarget> target(new RenderTarget(this));
  target->markBackBufferWrapper();
  wrapBackBuffer(target.get());
  addRenderTarget(target.get());
  return target;
}

namespace {
// Closes the gaps in place and keeps the order: removing a from [a, b, a, c] leaves [b, c] and
// returns 2. `kept` cannot pass `i`, so no unread entry is overwritten.
template <class T>
int removeEvery(Array<T*>& list, T* item) {
  int removed = 0;
  int kept = 0;
  for (int i = 0; i < list.getCount(); ++i) {
    if (list[i] == item) {
      ++removed;
    } else {
      list[kept++] = list[i];
    }
  }
  list.setCount(kept);
  return removed;
}
}  // namespace

// Called from the target's destructor, so each matching entry must go or a later reset would use a
// dead pointer. Two or more matches mean it was registered twice; none is accepted silently.
void Renderer::removeRenderTarget(RenderTarget* target) {
  int removed = removeEvery(renderTargets, target);
  if (removed >= 2) fatalError(String("Renderer::removeRenderTarget - count = ") + String(removed));
}

void Renderer::removeCubeRenderTarget(CubeRenderTarget* target) {
  int removed = removeEvery(cubeTargets, target);
  if (removed >= 2) trace(String("Renderer::removeCubeRenderTarget - count = ") + String(removed));
}

// Factories -------------------------------------------------------------------

RefPtr<VertexBuffer> Renderer::createVertexBuffer() { return RefPtr<VertexBuffer>(new VertexBuffer(this)); }

// Buffers and textures are handed out without registration here; the target factories also enter
// their objects in the lists that reset works through.
RefPtr<IndexBuffer> Renderer::createIndexBuffer() { return RefPtr<IndexBuffer>(new IndexBuffer(this)); }

RefPtr<Texture> Renderer::createTexture() { return RefPtr<Texture>(new Texture(this)); }

RefPtr<SphereMapTexture> Renderer::createSphereMapTexture() {
  return RefPtr<SphereMapTexture>(new SphereMapTexture(this));
}

RefPtr<NormalMapTexture> Renderer::createNormalMapTexture() {
  return RefPtr<NormalMapTexture>(new NormalMapTexture(this));
}

RefPtr<BumpEnvTexture> Renderer::createBumpEnvTexture() { return RefPtr<BumpEnvTexture>(new BumpEnvTexture(this)); }

// Registered with the ordinary targets, so a reset releases and re-creates it through the same
// virtual calls.
RefPtr<DepthTarget> Renderer::createDepthTarget() {
  RefPtr<DepthTarget> target(new DepthTarget(this));
  addRenderTarget(target.get());
  return target;
}

RefPtr<CubeTexture> Renderer::createCubeTexture() { return RefPtr<CubeTexture>(new CubeTexture(this)); }

// The list keeps a bare pointer and the returned RefPtr owns the target. It has no surfaces until
// resize is called, so that must come before drawing into it.
RefPtr<RenderTarget> Renderer::createRenderTarget() {
  RefPtr<RenderTarget> target(new RenderTarget(this));
  addRenderTarget(target.get());
  return target;
}

// Cube targets have a list of their own, which reset releases and re-creates ahead of the ordinary
// targets.
RefPtr<CubeRenderTarget> Renderer::createCubeRenderTarget() {
  RefPtr<CubeRenderTarget> target(new CubeRenderTarget(this));
  addCubeRenderTarget(target.get());
  return target;
}
