// Adapter queries, device creation, lost device and Reset, buffer locks,
// and the test seam (faults, capability and display-mode overrides).
#include <cstring>
#include <string>

#include "DeviceFixture.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "platform/sys/FaultInjection.h"
#include "platform/sys/WindowHandle.h"

using AdapterTest = DeviceTest;

TEST_F(AdapterTest, ListsSdlDisplaysWithThirtyTwoAndSixteenBitModes) {
  // Adapter 0 is used throughout, so the test stops here if there is none.
  ASSERT_GE(direct3D()->GetAdapterCount(), 1u);
  D3DADAPTER_IDENTIFIER8 id;
  ASSERT_EQ(direct3D()->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &id), D3D_OK);
  EXPECT_GT(std::strlen(id.Driver), 0u);
  const UINT count = direct3D()->GetAdapterModeCount(0);
  // At least two modes are needed, since a mode has one format and the loop looks for both a
  // 16-bit and a 32-bit one.
  ASSERT_GE(count, 2u);
  bool sixteen = false, thirtyTwo = false;
  for (UINT i = 0; i < count; ++i) {
    D3DDISPLAYMODE mode;
    ASSERT_EQ(direct3D()->EnumAdapterModes(0, i, &mode), D3D_OK);
    // The flags accumulate over the loop, so the modes may be listed in any order.
    sixteen |= mode.Format == D3DFMT_R5G6B5;
    thirtyTwo |= mode.Format == D3DFMT_X8R8G8B8;
  }
  EXPECT_TRUE(sixteen);
  EXPECT_TRUE(thirtyTwo);
  D3DDISPLAYMODE desktop;
  ASSERT_EQ(direct3D()->GetAdapterDisplayMode(0, &desktop), D3D_OK);
  EXPECT_GT(desktop.Width, 0u);
  D3DDISPLAYMODE none;
  // Valid indices run from 0 to count - 1, so count itself is the first one to be refused.
  EXPECT_EQ(direct3D()->EnumAdapterModes(0, count, &none), D3DERR_INVALIDCALL);
  EXPECT_EQ(direct3D()->GetAdapterIdentifier(99, 0, &id), D3DERR_INVALIDCALL);
}

// One question to CheckDeviceFormat: a format combined with the usage and resource type it is
// wanted for, and whether the answer should be a success.
struct FormatCheck {
  DWORD usage;
  D3DRESOURCETYPE type;
  D3DFORMAT format;
  bool supported;
};

// The answer depends on usage as well as format. D16 is refused as a plain texture but accepted as
// a depth-stencil surface, while V8U8 is accepted as a texture and refused as a render target.
const FormatCheck kFormatCheckTestCases[] = {FormatCheck{0, D3DRTYPE_TEXTURE, D3DFMT_X1R5G5B5, true},
                      FormatCheck{0, D3DRTYPE_TEXTURE, D3DFMT_A1R5G5B5, true},
                      FormatCheck{0, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5, true},
                      FormatCheck{0, D3DRTYPE_TEXTURE, D3DFMT_R8G8B8, true},
                      FormatCheck{0, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, true},
                      FormatCheck{0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, true},
                      FormatCheck{0, D3DRTYPE_TEXTURE, D3DFMT_V8U8, true},
                      FormatCheck{0, D3DRTYPE_TEXTURE, D3DFMT_V16U16, true},
                      FormatCheck{0, D3DRTYPE_TEXTURE, D3DFMT_L6V5U5, false},
                      FormatCheck{0, D3DRTYPE_TEXTURE, D3DFMT_X8L8V8U8, false},
                      FormatCheck{0, D3DRTYPE_TEXTURE, D3DFMT_D16, false},
                      FormatCheck{0, D3DRTYPE_TEXTURE, D3DFMT_D15S1, false},
                      FormatCheck{D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFMT_R5G6B5, true},
                      FormatCheck{D3DUSAGE_RENDERTARGET, D3DRTYPE_SURFACE, D3DFMT_V8U8, false},
                      FormatCheck{D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, true},
                      FormatCheck{D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16, true},
                      FormatCheck{D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X4S4, false}};

using FormatCheckTest = DeviceTest;

TEST_F(FormatCheckTest, AnswersWhatTheLayerImplements) {
  for (const FormatCheck& c : kFormatCheckTestCases) {
    // The case number comes from the element's distance to the start of the array, so the loop
    // variable has to stay a reference; a copy would have an unrelated address.
    SCOPED_TRACE(testing::Message() << "case " << (&c - kFormatCheckTestCases));
    resetTo(D3DFMT_X8R8G8B8);
    const HRESULT result = direct3D()->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type, c.format);
    // Compares success with expectation, so a refusal may use any failing code.
    EXPECT_EQ(SUCCEEDED(result), c.supported);
  }
}


TEST_F(AdapterTest, DeviceTypeAndDepthStencilChecks) {
  EXPECT_EQ(direct3D()->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), D3D_OK);
  EXPECT_EQ(direct3D()->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE), D3D_OK);
  // V8U8 holds signed bump-map offsets rather than colour, so it cannot serve as a display or
  // back-buffer format.
  EXPECT_NE(direct3D()->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_V8U8, D3DFMT_V8U8, FALSE), D3D_OK);
  EXPECT_EQ(direct3D()->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D24S8),
            D3D_OK);
  // The last argument is a colour format, which cannot be used as a depth-stencil buffer.
  EXPECT_NE(direct3D()->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8),
            D3D_OK);
}

TEST_F(AdapterTest, CapsReportTheImplementedPipelineAndCanBeOverridden) {
  D3DCAPS8 caps;
  ASSERT_EQ(device()->GetDeviceCaps(&caps), D3D_OK);
  EXPECT_EQ(caps.MaxTextureBlendStages, 8u);
  EXPECT_EQ(caps.MaxActiveLights, 8u);
  // 0xFFFF is the highest index a 16-bit index buffer can hold, so vertices addressed that way
  // must be within reach.
  EXPECT_GE(caps.MaxVertexIndex, 0xFFFFu);
  EXPECT_TRUE(caps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3);
  EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_FOGVERTEX);
  EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_FOGRANGE);
  // The callback edits the capabilities in place and clears a single bit. The structure filled
  // earlier is a snapshot, so both the device and the Direct3D object are queried again to show
  // that they report the change.
  d3d8OverrideCaps([](D3DCAPS8& c) { c.TextureOpCaps &= ~D3DTEXOPCAPS_DOTPRODUCT3; });
  ASSERT_EQ(device()->GetDeviceCaps(&caps), D3D_OK);
  EXPECT_FALSE(caps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3);
  ASSERT_EQ(direct3D()->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_FALSE(caps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3);
}

TEST_F(AdapterTest, DisplayModesCanBeOverridden) {
  // The nested braces describe one adapter with two modes, hence the counts of 1 and 2 below.
  d3d8OverrideDisplayModes({{{800, 600, 60, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_R5G6B5}}});
  EXPECT_EQ(direct3D()->GetAdapterCount(), 1u);
  EXPECT_EQ(direct3D()->GetAdapterModeCount(0), 2u);
  D3DDISPLAYMODE mode;
  direct3D()->EnumAdapterModes(0, 1, &mode);
  EXPECT_EQ(mode.Width, 640u);
  EXPECT_EQ(mode.Format, D3DFMT_R5G6B5);
  // With modes overridden, the adapter's current mode is the first entry, 800 x 600, and not the
  // one enumerated last.
  direct3D()->GetAdapterDisplayMode(0, &mode);
  EXPECT_EQ(mode.Width, 800u);
}

using LifetimeTest = DeviceTest;

TEST_F(LifetimeTest, CreateDeviceFailsWhenAskedAndWithoutAWindow) {
  D3DPRESENT_PARAMETERS pp = parameters();
  IDirect3DDevice8* second = nullptr;
  // The arguments are otherwise usable, so the armed fault is what makes this creation fail. The
  // output pointer must remain null.
  sysInjectFault("CreateDevice");
  EXPECT_EQ(direct3D()->CreateDevice(0, D3DDEVTYPE_HAL, window(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &second),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(second, nullptr);
  HWND__ none;
  // This handle was never given an SDL window. It goes into the parameters as well as the call, so
  // neither place names a usable window.
  pp.hDeviceWindow = &none;
  EXPECT_EQ(direct3D()->CreateDevice(0, D3DDEVTYPE_HAL, &none, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &second),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(direct3D()->CreateDevice(0, D3DDEVTYPE_HAL, window(), 0, &pp, &second), D3DERR_INVALIDCALL);
}

// Sets a viewport and a red-only write mask, presents, then draws again without setting either.
// Present may discard the picture but must leave those states alone.
TEST_F(LifetimeTest, PresentKeepsTheDrawingState) {
  clear(0xFF000000);
  const D3DVIEWPORT8 vp{0, 0, 32, 32, 0.0f, 1.0f};
  device()->SetViewport(&vp);
  device()->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED);
  // Draws once before presenting, so the states have already been used when Present runs.
  drawRect(0, 0, 8, 8, 0.5f, 0xFFFFFFFF);
  EXPECT_EQ(device()->BeginScene(), D3D_OK);
  EXPECT_EQ(device()->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);  // inside a scene
  device()->EndScene();
  ASSERT_EQ(device()->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // The discarded back buffer is cleared again; the write mask still holds.
  clear(0xFF000000);
  drawRect(8, 0, 16, 8, 0.5f, 0xFFFFFFFF);
  // White drawn through a red-only mask over black gives (255, 0, 0). Had Present reset the mask,
  // green and blue would also read 255. Alpha is not compared.
  EXPECT_TRUE(near(pixelAt(12, 4), {255, 0, 0, -1}, 0));
}

// Walks through the states of a lost device: Present reports the loss, TestCooperativeLevel
// answers DEVICELOST once and then DEVICENOTRESET, and a successful Reset brings back D3D_OK.
TEST_F(LifetimeTest, LostDeviceIsReportedUntilReset) {
  EXPECT_EQ(device()->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(device()->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  sysInjectFault("Present");
  EXPECT_EQ(device()->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(device()->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device()->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // Being ready for a reset is not the same as working: Present keeps reporting the loss until
  // Reset has succeeded.
  EXPECT_EQ(device()->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  D3DPRESENT_PARAMETERS pp = parameters();
  sysInjectFault("Reset");
  // A failed Reset leaves the device waiting for one. The fault is spent by this call, so the same
  // parameters succeed on the next attempt.
  EXPECT_NE(device()->Reset(&pp), D3D_OK);
  EXPECT_EQ(device()->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device()->Reset(&pp), D3D_OK);
  EXPECT_EQ(device()->TestCooperativeLevel(), D3D_OK);
}

TEST_F(LifetimeTest, ResetIsRefusedWhileTheDeviceIsStillLost) {
  // The argument is the number of TestCooperativeLevel calls that still answer DEVICELOST. The
  // refused Reset does not use one up: two such answers follow it, and the third call says
  // DEVICENOTRESET.
  d3d8LoseDevice(2);
  D3DPRESENT_PARAMETERS pp = parameters();
  EXPECT_EQ(device()->Reset(&pp), D3DERR_DEVICELOST);
  EXPECT_EQ(device()->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device()->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device()->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device()->Reset(&pp), D3D_OK);
}

#ifndef NDEBUG
// Built without NDEBUG only. Outside references to default-pool resources must block a reset,
// whereas bindings held by the device itself must not.
TEST_F(LifetimeTest, ResetIsRefusedWhileDefaultPoolResourcesLive) {
  IDirect3DTexture8* target = nullptr;
  ASSERT_EQ(device()->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target), D3D_OK);
  D3DPRESENT_PARAMETERS pp = parameters();
  EXPECT_EQ(device()->Reset(&pp), D3DERR_INVALIDCALL);
  target->Release();
  IDirect3DSurface8* extra = nullptr;
  device()->GetRenderTarget(&extra);
  // A reference to the back buffer obtained through GetRenderTarget blocks the reset just as a
  // texture made by the test does.
  EXPECT_EQ(device()->Reset(&pp), D3DERR_INVALIDCALL);
  extra->Release();
  // What the device itself still binds does not count: a reset unbinds it.
  ASSERT_EQ(device()->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target), D3D_OK);
  IDirect3DSurface8* level = nullptr;
  target->GetSurfaceLevel(0, &level);
  device()->SetTexture(0, target);
  device()->SetRenderTarget(level, nullptr);
  // Giving up both references leaves the texture held by its bindings to stage 0 and the render
  // target alone, which is the case the next reset has to accept.
  level->Release();
  target->Release();
  EXPECT_EQ(device()->Reset(&pp), D3D_OK);
  IDirect3DSurface8* current = nullptr;
  device()->GetRenderTarget(&current);
  D3DSURFACE_DESC desc;
  current->GetDesc(&desc);
  // A width of 64 and not 8 shows that the back buffer has replaced the texture as render target.
  EXPECT_EQ(desc.Width, kTargetSize);
  current->Release();
  // Managed resources survive a reset.
  IDirect3DTexture8* managed = nullptr;
  ASSERT_EQ(device()->CreateTexture(8, 8, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
  // The managed texture is still referenced during this reset, unlike the default-pool ones above,
  // and does not block it.
  EXPECT_EQ(device()->Reset(&pp), D3D_OK);
  managed->Release();
}
#endif

TEST_F(LifetimeTest, ResetRestoresDefaultStatesAndResizesTheBackBuffer) {
  // The states changed here are given values other than their defaults, so reading the defaults
  // back later proves the reset restored them.
  device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device()->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_ADD);
  const D3DLIGHT8 light{D3DLIGHT_POINT, {1, 1, 1, 1}, {}, {}, {}, {0, 0, 1}, 10, 1, 1, 0, 0, 0, 0};
  device()->SetLight(0, &light);
  D3DPRESENT_PARAMETERS pp = parameters();
  pp.BackBufferWidth = 32;
  pp.BackBufferHeight = 16;
  ASSERT_EQ(device()->Reset(&pp), D3D_OK);
  DWORD value = 0;
  device()->GetRenderState(D3DRS_CULLMODE, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_CCW));
  device()->GetRenderState(D3DRS_LIGHTING, &value);
  EXPECT_EQ(value, static_cast<DWORD>(TRUE));
  device()->GetTextureStageState(2, D3DTSS_COLOROP, &value);
  // The default operation differs by stage: stage 0 modulates, while stage 2 is disabled.
  EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_DISABLE));
  device()->GetTextureStageState(0, D3DTSS_COLOROP, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_MODULATE));
  D3DLIGHT8 back;
  // The light set before the reset is forgotten altogether, so asking for it fails instead of
  // returning default values.
  EXPECT_EQ(device()->GetLight(0, &back), D3DERR_INVALIDCALL);
  IDirect3DSurface8* target = nullptr;
  device()->GetRenderTarget(&target);
  D3DSURFACE_DESC desc;
  target->GetDesc(&desc);
  EXPECT_EQ(desc.Width, 32u);
  EXPECT_EQ(desc.Height, 16u);
  // The reference has to go before another test begins, because a held back buffer makes the next
  // reset fail in a debug build.
  target->Release();
  D3DVIEWPORT8 vp;
  device()->GetViewport(&vp);
  // The viewport follows the new back buffer, 32 x 16, without a SetViewport call.
  EXPECT_EQ(vp.Width, 32u);
  EXPECT_EQ(vp.Height, 16u);
}

TEST_F(LifetimeTest, FullScreenKeepsTheChosenModeSize) {
  D3DPRESENT_PARAMETERS pp = parameters(D3DFMT_R5G6B5);
  pp.Windowed = FALSE;
  pp.BackBufferWidth = 160;
  pp.BackBufferHeight = 120;
  ASSERT_EQ(device()->Reset(&pp), D3D_OK);
  D3DDISPLAYMODE mode;
  ASSERT_EQ(device()->GetDisplayMode(&mode), D3D_OK);
  // GetDisplayMode must report the requested 160 x 120 and R5G6B5, not the size or format of the
  // desktop.
  EXPECT_EQ(mode.Width, 160u);
  EXPECT_EQ(mode.Height, 120u);
  EXPECT_EQ(mode.Format, D3DFMT_R5G6B5);
  clear(0xFFFFFFFF);
  EXPECT_EQ(device()->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // Goes back to windowed mode at the usual size, so the shared window is not left full screen.
  resetTo(D3DFMT_X8R8G8B8);
}

TEST_F(LifetimeTest, WindowedZeroSizeTakesTheWindowSize) {
  D3DPRESENT_PARAMETERS pp = parameters();
  pp.BackBufferWidth = 0;
  pp.BackBufferHeight = 0;
  pp.BackBufferFormat = D3DFMT_UNKNOWN;
  ASSERT_EQ(device()->Reset(&pp), D3D_OK);
  // Reset writes the values it chose back into the caller's structure, so the test reads them from
  // pp. Zero sizes become the window's 64 x 64, and the unknown format becomes X8R8G8B8.
  EXPECT_EQ(pp.BackBufferWidth, kTargetSize);
  EXPECT_EQ(pp.BackBufferHeight, kTargetSize);
  EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
}

// The name serves twice: it arms the fault and it selects the call to make.
struct FaultCase {
  const char* name;
};

const FaultCase kFaultTestCases[] = {FaultCase{"CreateTexture"}, FaultCase{"CreateVertexBuffer"},
                                           FaultCase{"CreateIndexBuffer"}, FaultCase{"GetRenderTarget"},
                                           FaultCase{"GetDepthStencilSurface"}, FaultCase{"SetTransform"},
                                           FaultCase{"SetClipPlane"}, FaultCase{"SetTexture"},
                                           FaultCase{"SetVertexShader"}, FaultCase{"SetIndices"},
                                           FaultCase{"SetStreamSource"}};

using FaultTest = DeviceTest;

TEST_F(FaultTest, NamedCallsFailOnceWhenArmed) {
  for (const FaultCase& c : kFaultTestCases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - kFaultTestCases));
    // Each case starts from default states, since the cases share one test and SetUp runs just
    // once for all of them. The fault is armed after this reset.
    resetTo(D3DFMT_X8R8G8B8);
    const std::string name = c.name;
    sysInjectFault(name);
    IDirect3DTexture8* texture = nullptr;
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    IDirect3DSurface8* surface = nullptr;
    const D3DMATRIX m = identityMatrix();
    const float plane[4] = {0, 0, 0, 0};
    // Calls the method named by the current case. A name with no branch returns E_FAIL on both
    // calls, so a mistyped table entry would fail the second expectation instead of passing
    // unnoticed.
    auto call = [&]() -> HRESULT {
      if (name == "CreateTexture") return device()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
      if (name == "CreateVertexBuffer") return device()->CreateVertexBuffer(64, 0, kScreenFvf, D3DPOOL_MANAGED, &vb);
      if (name == "CreateIndexBuffer") return device()->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
      if (name == "GetRenderTarget") return device()->GetRenderTarget(&surface);
      if (name == "GetDepthStencilSurface") return device()->GetDepthStencilSurface(&surface);
      if (name == "SetTransform") return device()->SetTransform(D3DTS_WORLD, &m);
      if (name == "SetClipPlane") return device()->SetClipPlane(0, plane);
      if (name == "SetTexture") return device()->SetTexture(0, nullptr);
      if (name == "SetVertexShader") return device()->SetVertexShader(kScreenFvf);
      if (name == "SetIndices") return device()->SetIndices(nullptr, 0);
      if (name == "SetStreamSource") return device()->SetStreamSource(0, nullptr, 0);
      return E_FAIL;
    };
    EXPECT_TRUE(FAILED(call()));
    // Repeats the same call with the same arguments, which shows that the fault was used up by the
    // first and that nothing else was wrong with it.
    EXPECT_EQ(call(), D3D_OK);
    // The pointers began as null, so just the object this case created or fetched is released.
    if (texture) texture->Release();
    if (vb) vb->Release();
    if (ib) ib->Release();
    if (surface) surface->Release();
  }
}


using BufferTest = DeviceTest;

TEST_F(BufferTest, LocksKeepContentsEvenWithDiscard) {
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(device()->CreateVertexBuffer(16, D3DUSAGE_DYNAMIC, 0, D3DPOOL_SYSTEMMEM, &vb), D3D_OK);
  BYTE* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
  for (int i = 0; i < 16; ++i) data[i] = static_cast<BYTE>(i);
  vb->Unlock();
  // A partial rewrite under DISCARD, then a read-only look at everything.
  ASSERT_EQ(vb->Lock(4, 4, &data, D3DLOCK_DISCARD), D3D_OK);
  // The lock began at offset 4, so data[0] is byte 4 of the buffer.
  data[0] = 99;
  vb->Unlock();
  ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_READONLY | D3DLOCK_DISCARD), D3D_OK);
  // Bytes 3 and 15 lie outside the rewritten range 4 to 7 and must keep their first values,
  // although DISCARD would allow their loss.
  EXPECT_EQ(data[3], 3);
  EXPECT_EQ(data[4], 99);
  EXPECT_EQ(data[15], 15);
  vb->Unlock();
  D3DVERTEXBUFFER_DESC desc;
  vb->GetDesc(&desc);
  EXPECT_EQ(desc.Size, 16u);
  vb->Release();
}

TEST_F(BufferTest, NestedLocksAndRangesAreChecked) {
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(device()->CreateIndexBuffer(8, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  BYTE* outer = nullptr;
  BYTE* inner = nullptr;
  ASSERT_EQ(ib->Lock(0, 0, &outer, 0), D3D_OK);
  // Locks may nest, and an offset is counted in bytes from the start of the same memory, so the
  // inner pointer is two bytes past the outer one.
  ASSERT_EQ(ib->Lock(2, 2, &inner, 0), D3D_OK);
  EXPECT_EQ(inner, outer + 2);
  EXPECT_EQ(ib->Unlock(), D3D_OK);
  EXPECT_EQ(ib->Unlock(), D3D_OK);
  // Two locks were taken and two released, so a third unlock has nothing to match.
  EXPECT_EQ(ib->Unlock(), D3DERR_INVALIDCALL);
  // The buffer holds 8 bytes: 6 + 4 = 10 runs past its end, and offset 9 starts beyond it even
  // with size 0, which otherwise means the whole buffer.
  EXPECT_EQ(ib->Lock(6, 4, &inner, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(ib->Lock(9, 0, &inner, 0), D3DERR_INVALIDCALL);
  IDirect3DIndexBuffer8* wrong = nullptr;
  // An index buffer needs an index format; a colour format is refused and the output pointer stays
  // null.
  EXPECT_EQ(device()->CreateIndexBuffer(8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &wrong), D3DERR_INVALIDCALL);
  EXPECT_EQ(wrong, nullptr);
  ib->Release();
}

// A partly rewritten vertex buffer draws its old and new vertices.
TEST_F(BufferTest, PartialUploadsReachTheDraws) {
  clear(0xFF000000);
  // The two triangles cover pixels 0 to 7 each way and meet on the diagonal x + y = 7. A vertex
  // takes 20 bytes, so the second triangle begins at byte 60.
  const ScreenVertex quad[6] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFF0000}, {7.5f, -0.5f, 0.5f, 1, 0xFFFF0000},
                                {-0.5f, 7.5f, 0.5f, 1, 0xFFFF0000},  {7.5f, -0.5f, 0.5f, 1, 0xFFFF0000},
                                {7.5f, 7.5f, 0.5f, 1, 0xFFFF0000},   {-0.5f, 7.5f, 0.5f, 1, 0xFFFF0000}};
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(device()->CreateVertexBuffer(sizeof(quad), D3DUSAGE_DYNAMIC, kScreenFvf, D3DPOOL_SYSTEMMEM, &vb), D3D_OK);
  BYTE* data = nullptr;
  vb->Lock(0, 0, &data, D3DLOCK_DISCARD);
  std::memcpy(data, quad, sizeof(quad));
  vb->Unlock();
  // Move the second triangle's colours only.
  vb->Lock(3 * sizeof(ScreenVertex), 3 * sizeof(ScreenVertex), &data, D3DLOCK_DISCARD);
  // The pointer already starts at the second triangle, so indices 0 to 2 are vertices 3 to 5.
  // Positions are left alone and must survive from the first upload.
  for (int i = 0; i < 3; ++i) reinterpret_cast<ScreenVertex*>(data)[i].diffuse = 0xFF0000FF;
  vb->Unlock();
  // Draws straight from this buffer, because the fixture's helpers would copy the vertices into a
  // new one and bypass the partial update.
  device()->SetStreamSource(0, vb, sizeof(ScreenVertex));
  device()->SetVertexShader(kScreenFvf);
  device()->BeginScene();
  device()->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
  device()->EndScene();
  // Pixel (1, 1) has a sum of 2 and lies in the red first triangle; (6, 6) has a sum of 12 and
  // lies in the blue second one.
  EXPECT_TRUE(near(pixelAt(1, 1), {255, 0, 0, -1}, 0));
  EXPECT_TRUE(near(pixelAt(6, 6), {0, 0, 255, -1}, 0));
  device()->SetStreamSource(0, nullptr, 0);
  vb->Release();
}
