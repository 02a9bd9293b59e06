/*
 * Answers Direct3D 8 calls in memory so that tests can read what the renderer asked for; nothing
 * is rendered. FakeDirect3D8 creates a FakeDevice, which creates the textures, surfaces and
 * buffers, each backed by a plain vector. On the device, a call with a fault check is logged
 * before the check, so a refused call still shows in the log. Draw calls store the bound stream,
 * indices and render states as a record. Resources are reference counted, and those in the default
 * pool are also counted on the device: they must be gone before Reset succeeds and before the
 * device is destroyed.
 */
#include "rendering/FakeD3D8.h"

#include <cstring>

#include "platform/sys/FaultInjection.h"

namespace {
// The result for most injected faults; texture creation and buffer locks answer D3DERR_INVALIDCALL
// instead.
constexpr HRESULT kInjected = D3DERR_NOTAVAILABLE;

// The log stores its arguments as 32-bit integers, so a float is kept as its bit pattern, 1.0f as
// 0x3F800000. A test must compare bits, not a converted number.
uint32_t bitsOf(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Reference counting shared by every fake resource; the last Release deletes.
template <class Interface>
class Counted : public Interface {
 public:
  ULONG AddRef() override { return ++references; }
  ULONG Release() override {
    // Kept in a local because the member no longer exists after delete this.
    ULONG left = --references;
    if (left == 0) delete this;
    return left;
  }
  // Starts at 1: whoever creates the object owns the first reference and has to release it.
  ULONG references = 1;
};

// Adds the default-pool count to the reference counting. The constructor and destructor both look
// at pool, so it must not change in between or the count would drift and Reset would give the
// wrong answer.
template <class Interface>
class FakeResource : public Counted<Interface> {
 public:
  FakeResource(FakeDevice* owner, D3DPOOL resourcePool) : device(owner), pool(resourcePool) {
    if (pool == D3DPOOL_DEFAULT) ++device->defaultPoolResources;
  }
  ~FakeResource() override {
    if (pool == D3DPOOL_DEFAULT) --device->defaultPoolResources;
  }
  HRESULT GetDevice(IDirect3DDevice8** out) override {
    *out = device;
    // The caller gets a reference of its own and has to release it, as with the real interface.
    device->AddRef();
    return D3D_OK;
  }
  // Held without a reference, so a resource does not keep its device alive.
  FakeDevice* device;
  D3DPOOL pool;
};
}  // namespace

class FakeSurface : public Counted<IDirect3DSurface8> {
 public:
  // standalone: a surface of its own in the default pool (not a texture
  // level nor the back buffer), counted as a resource that blocks Reset.
  FakeSurface(FakeDevice* owner, UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
              bool isStandalone = false)
      : device(owner), pixels(static_cast<size_t>(width) * height), standalone(isStandalone) {
    if (standalone) ++device->defaultPoolResources;
    // The size assumes 4 bytes per pixel whatever the format says: 32 by 16 gives 2048 bytes.
    desc = D3DSURFACE_DESC{format, D3DRTYPE_SURFACE, usage, pool, width * height * 4, D3DMULTISAMPLE_NONE,
                           width, height};
  }
  HRESULT GetDevice(IDirect3DDevice8** out) override {
    *out = device;
    device->AddRef();
    return D3D_OK;
  }
  HRESULT GetDesc(D3DSURFACE_DESC* out) override {
    if (sysShouldFail("GetDesc")) return kInjected;
    *out = desc;
    return D3D_OK;
  }
  // The rectangle and flags are ignored and the pointer is to the first pixel of the whole
  // surface. The pitch is four bytes per pixel with no padding, 16 bytes for a width of 4.
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT*, DWORD) override {
    locked->pBits = pixels.data();
    locked->Pitch = static_cast<INT>(desc.Width * 4);
    return D3D_OK;
  }
  // Nothing to copy back, since the lock gave direct access to the pixels.
  HRESULT UnlockRect() override { return D3D_OK; }
  ~FakeSurface() override {
    if (standalone) --device->defaultPoolResources;
  }

  FakeDevice* device;
  D3DSURFACE_DESC desc;
  std::vector<uint32_t> pixels;
  bool standalone;
};

// A texture with a single level. Its surface is not standalone, so in the default pool the pair
// counts as one resource, not two.
class FakeTexture : public FakeResource<IDirect3DTexture8> {
 public:
  FakeTexture(FakeDevice* owner, UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL resourcePool)
      : FakeResource(owner, resourcePool), level(new FakeSurface(owner, width, height, format, usage, resourcePool)) {}
  // Gives up only the texture's own reference; a surface that someone obtained through
  // GetSurfaceLevel lives until they release it.
  ~FakeTexture() override { level->Release(); }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  // Stays 1 even when the texture was created with a request for more levels.
  DWORD GetLevelCount() override { return 1; }
  HRESULT GetLevelDesc(UINT, D3DSURFACE_DESC* desc) override { return level->GetDesc(desc); }
  HRESULT GetSurfaceLevel(UINT, IDirect3DSurface8** surface) override {
    if (sysShouldFail("GetSurfaceLevel")) return kInjected;
    // The reference belongs to the caller, who must release it.
    level->AddRef();
    *surface = level;
    return D3D_OK;
  }
  HRESULT LockRect(UINT, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
    return level->LockRect(locked, rect, flags);
  }
  HRESULT UnlockRect(UINT) override { return D3D_OK; }
  FakeSurface* level;
};

class FakeCubeTexture : public FakeResource<IDirect3DCubeTexture8> {
 public:
  FakeCubeTexture(FakeDevice* owner, UINT edge, D3DFORMAT format, DWORD usage, D3DPOOL resourcePool)
      : FakeResource(owner, resourcePool) {
    // The loop variable is a reference to the pointer, so the assignment fills the array itself.
    // The array index is the Direct3D face number, which the methods below rely on.
    for (FakeSurface*& face : faces) face = new FakeSurface(owner, edge, edge, format, usage, resourcePool);
  }
  ~FakeCubeTexture() override {
    for (FakeSurface* face : faces) face->Release();
  }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
  DWORD GetLevelCount() override { return 1; }
  HRESULT GetLevelDesc(UINT, D3DSURFACE_DESC* desc) override { return faces[0]->GetDesc(desc); }
  HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT, IDirect3DSurface8** surface) override {
    // The negative z face has the highest number, 5, so anything above it would fall outside the
    // array.
    if (face > D3DCUBEMAP_FACE_NEGATIVE_Z) return D3DERR_INVALIDCALL;
    faces[face]->AddRef();
    *surface = faces[face];
    return D3D_OK;
  }
  HRESULT LockRect(D3DCUBEMAP_FACES face, UINT, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
    return faces[face]->LockRect(locked, rect, flags);
  }
  HRESULT UnlockRect(D3DCUBEMAP_FACES, UINT) override { return D3D_OK; }
  FakeSurface* faces[6];
};

class FakeVertexBuffer : public FakeResource<IDirect3DVertexBuffer8> {
 public:
  FakeVertexBuffer(FakeDevice* owner, UINT length, DWORD usage, DWORD fvfCode, D3DPOOL resourcePool)
      : FakeResource(owner, resourcePool), bytes(length), desc{D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, usage,
                                                                 resourcePool, length, fvfCode} {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override {
    device->log.add("VertexBuffer::Lock", {offset, size, flags});
    // A range that runs past the end is refused, so a caller cannot be handed memory outside the
    // buffer. The attempt has been logged by then.
    if (sysShouldFail("VertexBuffer::Lock") || offset + size > bytes.size()) return D3DERR_INVALIDCALL;
    *data = bytes.data() + offset;
    return D3D_OK;
  }
  HRESULT Unlock() override { return sysShouldFail("VertexBuffer::Unlock") ? kInjected : D3D_OK; }
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* out) override {
    *out = desc;
    return D3D_OK;
  }
  // Sized once in the constructor, which keeps pointers from Lock valid for as long as the buffer
  // lives.
  std::vector<BYTE> bytes;
  D3DVERTEXBUFFER_DESC desc;
};

// Works like the vertex buffer, but describes itself as holding 16-bit indices whatever format was
// asked for.
class FakeIndexBuffer : public FakeResource<IDirect3DIndexBuffer8> {
 public:
  FakeIndexBuffer(FakeDevice* owner, UINT length, DWORD usage, D3DPOOL resourcePool)
      : FakeResource(owner, resourcePool), bytes(length), desc{D3DFMT_INDEX16, D3DRTYPE_INDEXBUFFER, usage,
                                                                 resourcePool, length} {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override {
    device->log.add("IndexBuffer::Lock", {offset, size, flags});
    if (sysShouldFail("IndexBuffer::Lock") || offset + size > bytes.size()) return D3DERR_INVALIDCALL;
    *data = bytes.data() + offset;
    return D3D_OK;
  }
  HRESULT Unlock() override { return sysShouldFail("IndexBuffer::Unlock") ? kInjected : D3D_OK; }
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* out) override {
    *out = desc;
    return D3D_OK;
  }
  // i counts indices, not bytes: index 5 is read from bytes 10 and 11. There is no range check
  // here; DrawIndexedPrimitive makes one before calling. The memcpy avoids reading a byte array
  // through a uint16_t pointer.
  uint16_t at(UINT i) const {
    uint16_t v;
    std::memcpy(&v, bytes.data() + i * 2, 2);
    return v;
  }
  std::vector<BYTE> bytes;
  D3DINDEXBUFFER_DESC desc;
};

// Log ---------------------------------------------------------------------------

int FakeLog::count(const std::string& name) const {
  int n = 0;
  for (const FakeCall& call : calls) n += call.name == name ? 1 : 0;
  return n;
}

// Returns copies, so the result can still be read after the log is cleared or has grown.
std::vector<FakeCall> FakeLog::named(const std::string& name) const {
  std::vector<FakeCall> out;
  for (const FakeCall& call : calls) {
    if (call.name == name) out.push_back(call);
  }
  return out;
}

// Returns the position of the first match at or after from, or -1. Passing a result plus one finds
// the next match, which lets a test check the order of calls.
int FakeLog::find(const std::string& name, int from) const {
  for (size_t i = static_cast<size_t>(from); i < calls.size(); ++i) {
    if (calls[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// Direct3D object ---------------------------------------------------------------

FakeDirect3D8::FakeDirect3D8() : caps(defaultCaps()) {}

D3DCAPS8 FakeDirect3D8::defaultCaps() {
  // The braces zero all fields, so a capability that is not set below reads as missing. Tests can
  // change the copy in caps before a device is used.
  D3DCAPS8 c{};
  c.MaxTextureBlendStages = 8;
  c.MaxSimultaneousTextures = 8;
  c.MaxActiveLights = 8;
  c.MaxVertexIndex = 0xFFFFF;
  c.MaxPrimitiveCount = 0xFFFFF;
  c.MaxVertexBlendMatrixIndex = 255;
  c.MaxTextureWidth = 2048;
  c.MaxTextureHeight = 2048;
  c.TextureOpCaps = D3DTEXOPCAPS_DOTPRODUCT3 | D3DTEXOPCAPS_BUMPENVMAP;
  c.RasterCaps = D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGRANGE;
  return c;
}

ULONG FakeDirect3D8::Release() {
  ULONG left = --references;
  // Only notes the last release and does not delete, so a test can go on reading the log and the
  // capabilities.
  if (left == 0) released = true;
  return left;
}

// The mode number is ignored: whichever mode is asked for, the answer is the desktop mode.
HRESULT FakeDirect3D8::EnumAdapterModes(UINT, UINT, D3DDISPLAYMODE* mode) {
  *mode = desktop;
  return D3D_OK;
}

HRESULT FakeDirect3D8::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
  log.add("GetAdapterDisplayMode", {adapter});
  if (sysShouldFail("GetAdapterDisplayMode")) return kInjected;
  *mode = desktop;
  return D3D_OK;
}

HRESULT FakeDirect3D8::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT back,
                                       BOOL windowed) {
  log.add("CheckDeviceType", {adapter, type, display, back, static_cast<uint32_t>(windowed)});
  // Any combination is accepted unless a fault is injected, so a test steers the choice of device
  // and formats by making single checks fail.
  return sysShouldFail("CheckDeviceType") ? kInjected : D3D_OK;
}

HRESULT FakeDirect3D8::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                         D3DRESOURCETYPE resource, D3DFORMAT format) {
  log.add("CheckDeviceFormat", {adapter, type, adapterFormat, usage, resource, format});
  return sysShouldFail("CheckDeviceFormat") ? kInjected : D3D_OK;
}

HRESULT FakeDirect3D8::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                              D3DFORMAT target, D3DFORMAT depth) {
  log.add("CheckDepthStencilMatch", {adapter, type, adapterFormat, target, depth});
  return sysShouldFail("CheckDepthStencilMatch") ? kInjected : D3D_OK;
}

HRESULT FakeDirect3D8::GetDeviceCaps(UINT, D3DDEVTYPE, D3DCAPS8* out) {
  *out = caps;
  return D3D_OK;
}

HRESULT FakeDirect3D8::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND, DWORD behaviour,
                                    D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) {
  log.add("CreateDevice", {adapter, type, behaviour});
  // Returns before lastDevice or the caller's pointer is touched, so both keep their values on
  // failure.
  if (sysShouldFail("CreateDevice")) return kInjected;
  // lastDevice takes no reference; the one reference belongs to the caller. The device's
  // destructor clears the pointer again.
  lastDevice = new FakeDevice(this, *parameters, behaviour);
  *device = lastDevice;
  return D3D_OK;
}

// Device ------------------------------------------------------------------------

FakeDevice::FakeDevice(FakeDirect3D8* direct3D, const D3DPRESENT_PARAMETERS& presentation, DWORD flags)
    : log(direct3D->log), owner(direct3D), parameters(presentation), behaviour(flags) {
  // Needs the sizes in parameters, which the initialiser list has set by now.
  createBackBuffer();
}

FakeDevice::~FakeDevice() {
  // Whatever is still bound holds a reference taken by the device, so it is given back here;
  // otherwise those resources would outlive the device.
  for (IDirect3DBaseTexture8*& texture : textures) {
    if (texture != nullptr) texture->Release();
  }
  if (stream != nullptr) stream->Release();
  if (indices != nullptr) indices->Release();
  releaseBackBuffer();
  // A newer device may already have taken this place, and its pointer must not be cleared.
  if (owner->lastDevice == this) owner->lastDevice = nullptr;
}

ULONG FakeDevice::Release() {
  ULONG left = --references;
  if (left == 0) delete this;
  return left;
}

void FakeDevice::createBackBuffer() {
  // A size of 0 stands for the window's size in Direct3D; with no window to ask, the fake takes
  // 320 by 240.
  UINT width = parameters.BackBufferWidth == 0 ? 320 : parameters.BackBufferWidth;
  UINT height = parameters.BackBufferHeight == 0 ? 240 : parameters.BackBufferHeight;
  // Neither buffer is standalone, so they do not add to defaultPoolResources. Reset looks at their
  // reference counts instead.
  backBuffer = new FakeSurface(this, width, height, parameters.BackBufferFormat, D3DUSAGE_RENDERTARGET,
                               D3DPOOL_DEFAULT);
  depthBuffer = new FakeSurface(this, width, height, parameters.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL,
                                D3DPOOL_DEFAULT);
  // A second reference for being the current target, next to the one from creation. Reset counts
  // on exactly these two.
  backBuffer->AddRef();
  depthBuffer->AddRef();
  currentTarget = backBuffer;
  currentDepth = depthBuffer;
}

void FakeDevice::releaseBackBuffer() {
  // The current target may be some other surface, such as a cube face, so its reference is
  // released apart from the back buffer's.
  if (currentTarget != nullptr) currentTarget->Release();
  if (currentDepth != nullptr) currentDepth->Release();
  currentTarget = nullptr;
  currentDepth = nullptr;
  if (backBuffer != nullptr) backBuffer->Release();
  if (depthBuffer != nullptr) depthBuffer->Release();
  backBuffer = nullptr;
  depthBuffer = nullptr;
}

// Plays a lost device: with queries at 2, TestCooperativeLevel answers D3DERR_DEVICELOST twice and
// then D3DERR_DEVICENOTRESET until a Reset succeeds. Present fails throughout that time.
void FakeDevice::lose(int queries) {
  lost = true;
  needsReset = true;
  lostQueries = queries;
}

HRESULT FakeDevice::TestCooperativeLevel() {
  log.add("TestCooperativeLevel");
  if (lostQueries > 0) {
    --lostQueries;
    return D3DERR_DEVICELOST;
  }
  return needsReset ? D3DERR_DEVICENOTRESET : D3D_OK;
}

HRESULT FakeDevice::GetDirect3D(IDirect3D8** direct3D) {
  *direct3D = owner;
  owner->AddRef();
  return D3D_OK;
}

HRESULT FakeDevice::GetDeviceCaps(D3DCAPS8* out) {
  *out = owner->caps;
  return D3D_OK;
}

HRESULT FakeDevice::GetDisplayMode(D3DDISPLAYMODE* mode) {
  *mode = owner->desktop;
  return D3D_OK;
}

HRESULT FakeDevice::Reset(D3DPRESENT_PARAMETERS* presentation) {
  log.add("Reset", {presentation->BackBufferWidth, presentation->BackBufferHeight, presentation->BackBufferFormat,
                    static_cast<uint32_t>(presentation->Windowed)});
  if (sysShouldFail("Reset")) return kInjected;
  // Direct3D refuses while default-pool resources or extra references to the
  // back buffer (beyond the device's own and the current target's) are alive.
  bool targetsBackBuffer = currentTarget == backBuffer;
  // One reference from creation and one more if the buffer is the current target. With another
  // target set, a count of 2 already means that somebody else holds the back buffer.
  ULONG ownBackBufferReferences = targetsBackBuffer ? 2u : 1u;
  ULONG ownDepthReferences = currentDepth == depthBuffer ? 2u : 1u;
  if (backBuffer->references > ownBackBufferReferences || depthBuffer->references > ownDepthReferences ||
      defaultPoolResources > 0) {
    // The checks come before any change, so a refused Reset leaves the buffers, bindings and
    // states as they were.
    return D3DERR_INVALIDCALL;
  }
  // The old buffers go first, then the new parameters are stored, and only then are buffers made,
  // since createBackBuffer reads its sizes from parameters.
  releaseBackBuffer();
  parameters = *presentation;
  createBackBuffer();
  // The device forgets these states, so a renderer that trusts its own cached values after a reset
  // shows up in the recorded draws.
  renderStates.clear();
  stageStates.clear();
  transforms.clear();
  lightsEnabled.clear();
  // Only resources outside the default pool can still be bound here, because a live default-pool
  // one would have stopped the Reset above.
  for (IDirect3DBaseTexture8*& texture : textures) {
    if (texture != nullptr) texture->Release();
    texture = nullptr;
  }
  if (stream != nullptr) stream->Release();
  if (indices != nullptr) indices->Release();
  stream = nullptr;
  indices = nullptr;
  // Only a successful Reset ends the lost state.
  lost = false;
  needsReset = false;
  return D3D_OK;
}

HRESULT FakeDevice::Present(const RECT*, const RECT*, HWND, const void*) {
  log.add("Present");
  return lost ? D3DERR_DEVICELOST : D3D_OK;
}

HRESULT FakeDevice::BeginScene() {
  log.add("BeginScene");
  return D3D_OK;
}

HRESULT FakeDevice::EndScene() {
  log.add("EndScene");
  return D3D_OK;
}

HRESULT FakeDevice::Clear(DWORD count, const D3DRECT*, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  // Nothing is painted, so the pixels keep their contents; the depth is logged as its bit pattern.
  log.add("Clear", {count, flags, color, bitsOf(z), stencil});
  return D3D_OK;
}

HRESULT FakeDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                  D3DPOOL pool, IDirect3DTexture8** texture) {
  log.add("CreateTexture", {width, height, levels, usage, format, pool});
  // A zero size is refused like an injected fault, and texture is then left unset.
  if (sysShouldFail("CreateTexture") || width == 0 || height == 0) return D3DERR_INVALIDCALL;
  *texture = new FakeTexture(this, width, height, format, usage, pool);
  return D3D_OK;
}

HRESULT FakeDevice::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DCubeTexture8** texture) {
  log.add("CreateCubeTexture", {edge, levels, usage, format, pool});
  // Only an edge of 0 is refused. The power-of-two rule is not checked here, so the tests for it
  // rest on the renderer's own classes.
  if (sysShouldFail("CreateCubeTexture") || edge == 0) return D3DERR_INVALIDCALL;
  *texture = new FakeCubeTexture(this, edge, format, usage, pool);
  return D3D_OK;
}

HRESULT FakeDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer8** buffer) {
  log.add("CreateVertexBuffer", {length, usage, fvf, pool});
  if (sysShouldFail("CreateVertexBuffer")) return kInjected;
  *buffer = new FakeVertexBuffer(this, length, usage, fvf, pool);
  return D3D_OK;
}

HRESULT FakeDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer8** buffer) {
  log.add("CreateIndexBuffer", {length, usage, format, pool});
  // The format is only logged; the buffer made below is a 16-bit one in any case.
  if (sysShouldFail("CreateIndexBuffer")) return kInjected;
  *buffer = new FakeIndexBuffer(this, length, usage, pool);
  return D3D_OK;
}

HRESULT FakeDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE,
                                              IDirect3DSurface8** surface) {
  log.add("CreateDepthStencilSurface", {width, height, format});
  if (sysShouldFail("CreateDepthStencilSurface")) return kInjected;
  *surface = new FakeSurface(this, width, height, format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, true);
  return D3D_OK;
}

// Copies nothing and is not logged, so the target surface keeps its pixels.
HRESULT FakeDevice::CopyRects(IDirect3DSurface8*, const RECT*, UINT, IDirect3DSurface8*, const POINT*) {
  return D3D_OK;
}

HRESULT FakeDevice::SetRenderTarget(IDirect3DSurface8* colour, IDirect3DSurface8* depth) {
  log.add("SetRenderTarget");
  if (sysShouldFail("SetRenderTarget")) return kInjected;
  // A null colour surface keeps the current target, while a null depth surface below takes the
  // depth buffer away.
  if (colour != nullptr) {
    // The new surface is referenced before the old one is released; if both are the same,
    // releasing first could delete it.
    colour->AddRef();
    if (currentTarget != nullptr) currentTarget->Release();
    currentTarget = colour;
  }
  if (depth != nullptr) depth->AddRef();
  if (currentDepth != nullptr) currentDepth->Release();
  currentDepth = depth;
  return D3D_OK;
}

HRESULT FakeDevice::GetRenderTarget(IDirect3DSurface8** surface) {
  log.add("GetRenderTarget");
  if (sysShouldFail("GetRenderTarget")) return kInjected;
  // The caller has to release this reference. If the target is the back buffer, a forgotten one
  // makes the next Reset fail.
  currentTarget->AddRef();
  *surface = currentTarget;
  return D3D_OK;
}

HRESULT FakeDevice::GetDepthStencilSurface(IDirect3DSurface8** surface) {
  log.add("GetDepthStencilSurface");
  // With no depth buffer set the call fails, so a caller must expect that and not use the pointer.
  if (sysShouldFail("GetDepthStencilSurface") || currentDepth == nullptr) return kInjected;
  currentDepth->AddRef();
  *surface = currentDepth;
  return D3D_OK;
}

HRESULT FakeDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  log.add("SetTransform", {state});
  if (sysShouldFail("SetTransform")) return kInjected;
  transforms[state] = *matrix;
  return D3D_OK;
}

HRESULT FakeDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  // Looks the state up without inserting it: a transform that was never set has to read as the
  // identity, where an inserted entry would be all zeros.
  auto found = transforms.find(state);
  if (found == transforms.end()) {
    *matrix = D3DMATRIX{};
    for (int i = 0; i < 4; ++i) matrix->m[i][i] = 1.0f;
  } else {
    *matrix = found->second;
  }
  return D3D_OK;
}

HRESULT FakeDevice::SetViewport(const D3DVIEWPORT8* newViewport) {
  // The four whole numbers are logged as they are and the two depths as bit patterns.
  log.add("SetViewport", {newViewport->X, newViewport->Y, newViewport->Width, newViewport->Height,
                          bitsOf(newViewport->MinZ), bitsOf(newViewport->MaxZ)});
  viewport = *newViewport;
  return D3D_OK;
}

HRESULT FakeDevice::GetViewport(D3DVIEWPORT8* out) {
  *out = viewport;
  return D3D_OK;
}

HRESULT FakeDevice::SetMaterial(const D3DMATERIAL8* newMaterial) {
  log.add("SetMaterial");
  material = *newMaterial;
  return D3D_OK;
}

HRESULT FakeDevice::GetMaterial(D3DMATERIAL8* out) {
  *out = material;
  return D3D_OK;
}

HRESULT FakeDevice::SetLight(DWORD index, const D3DLIGHT8* light) {
  log.add("SetLight", {index});
  lights[index] = *light;
  return D3D_OK;
}

HRESULT FakeDevice::GetLight(DWORD index, D3DLIGHT8* light) {
  *light = lights[index];
  return D3D_OK;
}

HRESULT FakeDevice::LightEnable(DWORD index, BOOL enable) {
  log.add("LightEnable", {index, static_cast<uint32_t>(enable)});
  // Kept apart from the light's own data, so a light can be described and switched on in either
  // order.
  lightsEnabled[index] = enable;
  return D3D_OK;
}

HRESULT FakeDevice::GetLightEnable(DWORD index, BOOL* enable) {
  *enable = lightsEnabled[index];
  return D3D_OK;
}

HRESULT FakeDevice::SetClipPlane(DWORD index, const float* plane) {
  // The plane goes to the log only and is not stored, which is why GetClipPlane answers with
  // zeros.
  log.add("SetClipPlane", {index, bitsOf(plane[0]), bitsOf(plane[1]), bitsOf(plane[2]), bitsOf(plane[3])});
  return sysShouldFail("SetClipPlane") ? kInjected : D3D_OK;
}

HRESULT FakeDevice::GetClipPlane(DWORD, float* plane) {
  for (int i = 0; i < 4; ++i) plane[i] = 0.0f;
  return D3D_OK;
}

HRESULT FakeDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  log.add("SetRenderState", {state, value});
  renderStates[state] = value;
  return D3D_OK;
}

// A state not set since creation or the last Reset reads as 0, which need not be Direct3D's
// default.
HRESULT FakeDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  *value = renderStates[state];
  return D3D_OK;
}

HRESULT FakeDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
  log.add("SetTexture", {stage});
  if (sysShouldFail("SetTexture")) return kInjected;
  // Referenced before the old texture is released, so binding the same texture again cannot delete
  // it.
  if (texture != nullptr) texture->AddRef();
  if (textures[stage] != nullptr) textures[stage]->Release();
  textures[stage] = texture;
  return D3D_OK;
}

HRESULT FakeDevice::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
  *texture = textures[stage];
  // The caller gets a reference of its own when a texture is bound; an empty stage gives null with
  // D3D_OK.
  if (*texture != nullptr) (*texture)->AddRef();
  return D3D_OK;
}

HRESULT FakeDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  log.add("SetTextureStageState", {stage, type, value});
  // Stage and type share one key, the stage in the upper 32 bits: stage 1 with type 11 gives
  // 0x10000000B. GetTextureStageState has to build it the same way.
  stageStates[(static_cast<uint64_t>(stage) << 32) | type] = value;
  return D3D_OK;
}

HRESULT FakeDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  *value = stageStates[(static_cast<uint64_t>(stage) << 32) | type];
  return D3D_OK;
}

HRESULT FakeDevice::SetVertexShader(DWORD fvf) {
  // Only logged, not stored, so GetVertexShader answers 0 whatever was set.
  log.add("SetVertexShader", {fvf});
  return sysShouldFail("SetVertexShader") ? kInjected : D3D_OK;
}

HRESULT FakeDevice::GetVertexShader(DWORD* fvf) {
  *fvf = 0;
  return D3D_OK;
}

HRESULT FakeDevice::SetStreamSource(UINT number, IDirect3DVertexBuffer8* buffer, UINT stride) {
  log.add("SetStreamSource", {number, stride});
  if (sysShouldFail("SetStreamSource")) return kInjected;
  // Same order as for textures. There is one stream slot whatever number is passed, and the cast
  // below holds for buffers made by this device.
  if (buffer != nullptr) buffer->AddRef();
  if (stream != nullptr) stream->Release();
  stream = static_cast<FakeVertexBuffer*>(buffer);
  return D3D_OK;
}

HRESULT FakeDevice::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) {
  // The base index goes to the log alone; recorded draws show the indices as they stand in the
  // buffer.
  log.add("SetIndices", {baseVertexIndex});
  if (sysShouldFail("SetIndices")) return kInjected;
  if (buffer != nullptr) buffer->AddRef();
  if (indices != nullptr) indices->Release();
  indices = static_cast<FakeIndexBuffer*>(buffer);
  return D3D_OK;
}

HRESULT FakeDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT count) {
  log.add("DrawPrimitive", {type, startVertex, count});
  if (sysShouldFail("DrawPrimitive")) return kInjected;
  // The render states are copied, so later changes do not alter the record. No reference is taken
  // on the stream or the texture, so compare them as addresses. A failed draw is logged but leaves
  // no record.
  draws.push_back(Draw{type, {}, stream, renderStates, textures[0]});
  return D3D_OK;
}

HRESULT FakeDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertices, UINT startIndex,
                                         UINT count) {
  log.add("DrawIndexedPrimitive", {type, minIndex, vertices, startIndex, count});
  if (sysShouldFail("DrawIndexedPrimitive")) return kInjected;
  Draw draw{type, {}, stream, renderStates, textures[0]};
  // Lines take two indices each; any other type is treated as a triangle list with three.
  UINT perPrimitive = type == D3DPT_LINELIST ? 2 : 3;
  // Copies the indices at the time of the draw, so a buffer refilled later does not change the
  // record. Start 3 with one triangle gives indices 3, 4 and 5; with no index buffer bound the
  // list stays empty.
  for (UINT i = 0; indices != nullptr && i < count * perPrimitive; ++i) {
    UINT at = startIndex + i;
    // Index at occupies bytes 2 * at and 2 * at + 1. Positions past the end of the buffer are
    // skipped, so a draw that asks for too much records a shorter list.
    if (at * 2 + 2 <= indices->bytes.size()) draw.indices.push_back(indices->at(at));
  }
  draws.push_back(draw);
  return D3D_OK;
}
