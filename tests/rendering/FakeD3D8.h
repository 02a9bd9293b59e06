#pragma once
// A recording stand-in for the Direct3D 8 interface: every call the renderer
// makes is logged in order with its arguments, buffers and surfaces are
// plain memory, the device remembers the states it was given, and calls fail
// on demand through sysInjectFault with the method's name. Like Direct3D, a
// Reset fails while default-pool resources or extra references to the back
// buffer are alive, and a lost device answers DEVICELOST, then NOTRESET until
// a Reset succeeds.
#include <map>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8.h"

struct FakeCall {
  std::string name;
  std::vector<uint32_t> args;
};

class FakeLog {
 public:
  void add(const std::string& name, std::vector<uint32_t> args = {}) { calls.push_back({name, std::move(args)}); }
  int count(const std::string& name) const;
  std::vector<FakeCall> named(const std::string& name) const;
  // Index of the first call of that name at or after `from`, or -1.
  int find(const std::string& name, int from = 0) const;
  void clear() { calls.clear(); }

  std::vector<FakeCall> calls;
};

class FakeDevice;

class FakeDirect3D8 : public IDirect3D8 {
 public:
  FakeDirect3D8();
  ULONG AddRef() override { return ++references; }
  ULONG Release() override;

  UINT GetAdapterCount() override { return 1; }
  HRESULT GetAdapterIdentifier(UINT, DWORD, D3DADAPTER_IDENTIFIER8*) override { return D3D_OK; }
  UINT GetAdapterModeCount(UINT) override { return 1; }
  HRESULT EnumAdapterModes(UINT, UINT, D3DDISPLAYMODE* mode) override;
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
  HRESULT CheckDeviceType(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, BOOL) override;
  HRESULT CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE, D3DFORMAT) override;
  HRESULT CheckDepthStencilMatch(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT) override;
  HRESULT GetDeviceCaps(UINT, D3DDEVTYPE, D3DCAPS8* caps) override;
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND window, DWORD behaviour,
                       D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override;

  static D3DCAPS8 defaultCaps();

  FakeLog log;
  D3DDISPLAYMODE desktop{1024, 768, 60, D3DFMT_X8R8G8B8};
  D3DCAPS8 caps;
  FakeDevice* lastDevice = nullptr;
  ULONG references = 1;
  // Set when the last reference is gone (the object then stays for the test).
  bool released = false;
};

class FakeSurface;
class FakeTexture;
class FakeVertexBuffer;
class FakeIndexBuffer;

class FakeDevice : public IDirect3DDevice8 {
 public:
  FakeDevice(FakeDirect3D8* owner, const D3DPRESENT_PARAMETERS& parameters, DWORD behaviour);
  ~FakeDevice() override;
  ULONG AddRef() override { return ++references; }
  ULONG Release() override;

  HRESULT TestCooperativeLevel() override;
  HRESULT GetDirect3D(IDirect3D8** direct3D) override;
  HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
  HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
  HRESULT Present(const RECT*, const RECT*, HWND, const void*) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;

  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture8** texture) override;
  HRESULT CreateCubeTexture(UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture8**) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer8** buffer) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer8** buffer) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE,
                                    IDirect3DSurface8** surface) override;
  HRESULT CopyRects(IDirect3DSurface8*, const RECT*, UINT, IDirect3DSurface8*, const POINT*) override;

  HRESULT SetRenderTarget(IDirect3DSurface8* colour, IDirect3DSurface8* depth) override;
  HRESULT GetRenderTarget(IDirect3DSurface8** surface) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** surface) override;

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
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT count) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertices, UINT startIndex,
                               UINT count) override;

  // The device loses itself: `lostQueries` answers of DEVICELOST, then
  // NOTRESET until a Reset succeeds.
  void lose(int lostQueries = 1);

  // What a draw saw: its primitive type, the indices it drew (for indexed
  // draws) and the fog colour and blend states in force.
  struct Draw {
    D3DPRIMITIVETYPE type;
    std::vector<uint16_t> indices;
    IDirect3DVertexBuffer8* stream;
    std::map<uint32_t, DWORD> renderStates;
    IDirect3DBaseTexture8* texture0;
  };

  FakeLog& log;
  FakeDirect3D8* owner;
  D3DPRESENT_PARAMETERS parameters;
  DWORD behaviour;
  std::map<uint32_t, DWORD> renderStates;
  std::map<uint64_t, DWORD> stageStates;
  std::map<uint32_t, D3DMATRIX> transforms;
  std::map<DWORD, D3DLIGHT8> lights;
  std::map<DWORD, BOOL> lightsEnabled;
  D3DMATERIAL8 material{};
  D3DVIEWPORT8 viewport{};
  IDirect3DBaseTexture8* textures[8] = {};
  std::vector<Draw> draws;
  FakeSurface* backBuffer = nullptr;
  FakeSurface* depthBuffer = nullptr;
  IDirect3DSurface8* currentTarget = nullptr;
  IDirect3DSurface8* currentDepth = nullptr;
  FakeVertexBuffer* stream = nullptr;
  FakeIndexBuffer* indices = nullptr;
  int defaultPoolResources = 0;
  int lostQueries = 0;
  bool lost = false;
  bool needsReset = false;
  ULONG references = 1;

 private:
  void createBackBuffer();
  void releaseBackBuffer();
};
