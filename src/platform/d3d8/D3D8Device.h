#pragma once
// The device: Direct3D 8 state and drawing over one OpenGL 3.3 core context
// on the window's SDL window. The back buffer is a framebuffer of the
// presentation size and format with its automatic depth-stencil; Present
// shows it in the window. Draws run generated fixed-function programs
// (ProgramKey / FixedFunctionProgram), looked up only when a state the key
// depends on changed; fixed GL state is derived from the render states, by
// groups, before a draw that follows a change, and reaches GL only where it
// differs from what GL has (GLStateCache). One vertex array object serves
// each vertex layout.
//
// Conventions: every target is drawn upside down so that row 0 holds the
// top of the picture as Direct3D stores it; culling, viewports and the
// pixel centres are set up for that.
#include <unordered_map>
#include <vector>

#include "platform/d3d8/D3D8Buffer.h"
#include "platform/d3d8/D3D8Surface.h"
#include "platform/d3d8/DriverPacing.h"
#include "platform/d3d8/FixedFunctionProgram.h"
#include "platform/d3d8/GL.h"
#include "platform/d3d8/GLFeatures.h"
#include "platform/d3d8/GLStateCache.h"
#include "platform/d3d8/FvfLayout.h"
#include "platform/d3d8/d3d8.h"

struct SDL_Window;
class D3D8Adapter;

class D3D8Device : public IDirect3DDevice8 {
 public:
  static HRESULT create(D3D8Adapter* adapter, UINT adapterIndex, HWND window, D3DPRESENT_PARAMETERS& parameters,
                        D3D8Device** device);

  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT TestCooperativeLevel() override;
  HRESULT GetDirect3D(IDirect3D8** direct3D) override;
  HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
  HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* presentationParameters) override;
  HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                  const void* dirtyRegion) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;

  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture8** texture) override;
  HRESULT CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DCubeTexture8** cubeTexture) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer8** vertexBuffer) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer8** indexBuffer) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                    IDirect3DSurface8** surface) override;
  HRESULT CopyRects(IDirect3DSurface8* sourceSurface, const RECT* sourceRects, UINT rectCount,
                    IDirect3DSurface8* destinationSurface, const POINT* destPoints) override;

  HRESULT SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* newZStencil) override;
  HRESULT GetRenderTarget(IDirect3DSurface8** renderTarget) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** zStencilSurface) override;

  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT8* viewport) override;
  HRESULT SetMaterial(const D3DMATERIAL8* material) override;
  HRESULT GetMaterial(D3DMATERIAL8* material) override;
  HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
  HRESULT GetLight(DWORD index, D3DLIGHT8* light) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
  HRESULT SetClipPlane(DWORD index, const float* plane) override;
  HRESULT GetClipPlane(DWORD index, float* plane) override;

  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;

  HRESULT SetVertexShader(DWORD fvf) override;
  HRESULT GetVertexShader(DWORD* fvf) override;
  HRESULT SetStreamSource(UINT streamNumber, IDirect3DVertexBuffer8* streamData, UINT stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer8* indexData, UINT baseVertexIndex) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE primitiveType, UINT startVertex, UINT primitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE primitiveType, UINT minIndex, UINT numVertices, UINT startIndex,
                               UINT primitiveCount) override;

  // Resource bookkeeping (D3D8Resource).
  void holdResource(D3DPOOL pool);
  void dropResource(D3DPOOL pool);

  // What the context holds; resources bind and upload through it.
  GLStateCache& glState() { return gl; }
  // Buffer storage pooled by size and kind (D3D8DeviceBuffers.cpp): a new
  // buffer takes a free store of its size, a released one goes back.
  BufferStore* takeBufferStore(UINT size, DWORD usage);
  void returnBufferStore(BufferStore* store);
  // A GL texture about to be deleted.
  void forgetTexture(GLuint texture);

 private:
  struct LightSlot {
    D3DLIGHT8 light;
    bool set = false;
    bool enabled = false;
  };

  D3D8Device(D3D8Adapter* adapter, UINT adapterIndex, SDL_Window* window);
  ~D3D8Device() override;

  // Lifetime and presentation (D3D8Device.cpp).
  HRESULT open(D3DPRESENT_PARAMETERS& parameters);
  HRESULT createBackBuffer(D3DPRESENT_PARAMETERS& parameters);
  void releaseBackBuffer();
  void applyWindowMode(const D3DPRESENT_PARAMETERS& parameters);
  void coverDisplay();
  void uncoverDisplay();
  void releaseBindings();
  void destroyIfUnused();
  void resetStates();
  void makeCurrent();

  // Targets (D3D8DeviceTargets.cpp).
  void bindTargets();
  void unbindTargetTextures();
  void setFullViewport();

  // State translation (D3D8DeviceStates.cpp). Raster state is applied by
  // these groups of render states.
  enum RasterGroup : uint32_t {
    kRasterDepth = 1u << 0,
    kRasterBias = 1u << 1,
    kRasterCull = 1u << 2,
    kRasterFill = 1u << 3,
    kRasterBlend = 1u << 4,
    kRasterColourMask = 1u << 5,
    kRasterStencil = 1u << 6,
    kRasterClip = 1u << 7,
    kRasterAll = (1u << 8) - 1,
  };
  void applyRasterState();
  void applyDepth();
  void applyBias();
  void applyCull();
  void applyBlend();
  void applyStencil();
  void applySampler(DWORD stage);
  void applyAnisotropy(DWORD stage);
  void markState(D3DRENDERSTATETYPE state);
  StageTexture stageTextureKind(DWORD stage) const;
  void bump(UniformGroup group) { ++groupVersion[group]; }

  // Drawing (D3D8DeviceDraw.cpp).
  struct VertexArray {
    GLuint name = 0;
    GLuint arrayBuffer = 0;    // the buffer its attributes point into
    GLuint elementBuffer = 0;  // its index buffer
  };
  HRESULT prepareDraw(D3DPRIMITIVETYPE type);
  // While warming (WarmingDraws): true for a draw whose set-up was drawn
  // already; the first draw of a set-up keeps one primitive.
  bool warmingSkips(D3DPRIMITIVETYPE type, UINT indexBytes, UINT& primitiveCount) const;
  void selectProgram();
  void buildKey(ProgramKey& k);
  void bindVertexArray();
  void bindIndexBuffer();
  void pointAttributes(VertexArray& array);
  void uploadUniforms(FixedFunctionProgram& program);
  void uploadTransforms(const UniformLocations& u, bool world, bool view, bool projection);
  void uploadLights(const UniformLocations& u);
  void uploadViewportUniforms(const UniformLocations& u);
  void uploadStageUniforms(const UniformLocations& u);
  void uploadWorldMatrices();

  // Buffer stores (D3D8DeviceBuffers.cpp).
  void deleteBufferStore(BufferStore* store);
  void releaseBufferPool();
  void releaseVertexArrays();

  ULONG references = 1;
  ULONG resourceReferences = 0;
  UINT defaultPoolResources = 0;
  D3D8Adapter* adapter;
  UINT adapterIndex;
  SDL_Window* window;
  void* context = nullptr;
  GLFeatures features;
  D3DPRESENT_PARAMETERS presentation{};
  // Where the window was before full screen covered the display.
  struct {
    int x = 0, y = 0, width = 0, height = 0;
  } windowedPlace;

  D3D8Surface* backBuffer = nullptr;
  D3D8Surface* autoDepthStencil = nullptr;
  D3D8Surface* renderTarget = nullptr;
  D3D8Surface* depthStencil = nullptr;
  GLStateCache gl;
  GLuint drawFramebuffer = 0;
  GLuint readFramebuffer = 0;
  GLuint copyFramebuffer = 0;
  GLuint samplers[D3D8_MAX_TEXTURE_STAGES] = {};
  bool samplerCompares[D3D8_MAX_TEXTURE_STAGES] = {};
  float samplerAnisotropy[D3D8_MAX_TEXTURE_STAGES] = {1, 1, 1, 1, 1, 1, 1, 1};  // as GL makes a sampler
  GLuint worldBuffer = 0;  // the 256 world matrices for vertex blending
  bool worldsDirty = true;
  bool inScene = false;

  DWORD renderStates[D3DRS_COUNT] = {};
  DWORD stageStates[D3D8_MAX_TEXTURE_STAGES][D3DTSS_COUNT] = {};
  IDirect3DBaseTexture8* textures[D3D8_MAX_TEXTURE_STAGES] = {};
  D3DMATRIX world[256];
  D3DMATRIX view;
  D3DMATRIX projection;
  D3DMATRIX textureMatrix[D3D8_MAX_TEXTURE_STAGES];
  D3DVIEWPORT8 viewport{};
  D3DMATERIAL8 material{};
  std::vector<LightSlot> lights;
  float clipPlanes[8][4] = {};

  D3D8VertexBuffer* stream = nullptr;
  UINT streamStride = 0;
  D3D8IndexBuffer* indices = nullptr;
  UINT baseVertexIndex = 0;
  DWORD fvf = 0;
  FvfLayout vertexLayout;

  ProgramCache programs;
  ProgramKey key{};
  FixedFunctionProgram* currentProgram = nullptr;  // the program of `key`
  uint64_t groupVersion[kGroupCount] = {};
  bool keyDirty = true;
  uint32_t rasterDirty = kRasterAll;
  bool arraysDirty = true;
  bool samplerDirty[D3D8_MAX_TEXTURE_STAGES] = {};
  std::unordered_map<uint64_t, VertexArray> vertexArrays;  // by stride and FVF
  VertexArray* currentArray = nullptr;
  uint64_t lastLayouts[2] = {~0ull, ~0ull};  // the two layouts drawn last
  VertexArray* lastArrays[2] = {};
  std::unordered_map<uint64_t, std::vector<BufferStore*>> freeStores;  // by size and kind
  size_t freeStoreBytes = 0;
  bool tracedLightLimit = false;
  bool drawingPoints = false;
  DriverPacing pacing;
};
