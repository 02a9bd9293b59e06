// What the device's GL context offers beyond 3.3 core decides what the
// device reports and uses: a device on a context without anisotropic
// filtering and mirror-clamp (as a strict 3.3 driver offers it, through the
// test seam's limit) reports neither and draws with both asked for, the
// mirror-once address falling back to mirror, without a GL error (the test
// main's watch fails any test that meets one). And the watch itself: a GL
// error inside a layer call fails the test, naming the call. The largest
// texture is the driver's too, at most 4096.
#include <gtest/gtest-spi.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "platform/d3d8/GL.h"
#include "platform/d3d8/GLFeatures.h"
#include "support/LayerErrorWatch.h"

namespace {

// The extensions a strict 3.3 driver lacks here.
const std::vector<std::string> kStrictDriverLacks = {
    "GL_EXT_texture_filter_anisotropic", "GL_ARB_texture_filter_anisotropic", "GL_ARB_texture_mirror_clamp_to_edge",
    "GL_EXT_texture_mirror_clamp", "GL_ATI_texture_mirror_once"};

// The colour at (4, 4) after a triangle over the top-left of the target
// samples a texture red left and blue right at u = 1.8 with mirror-once
// addressing and anisotropic filtering of degree 8 asked for. Mirror-once
// clamps 1.8 to the right edge (blue); mirror takes it back to 0.2 (red).
// Not on a texel centre: there softpipe's mirrored linear filter takes the
// other texel.
Pixel mirrorOnceAtOnePointEight(IDirect3DDevice8* device) {
  IDirect3DTexture8* texture = nullptr;
  EXPECT_EQ(device->CreateTexture(2, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  if (texture == nullptr) return {-1, -1, -1, -1};
  D3DLOCKED_RECT locked;
  texture->LockRect(0, &locked, nullptr, 0);
  const uint32_t texels[2] = {0xFFFF0000, 0xFF0000FF};
  std::memcpy(locked.pBits, texels, sizeof texels);
  texture->UnlockRect(0);
  device->SetTexture(0, texture);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_MIRRORONCE);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_ANISOTROPIC);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_ANISOTROPIC);
  device->SetTextureStageState(0, D3DTSS_MAXANISOTROPY, 8);
  const float u = 1.8f;
  const ScreenTexVertex v[3] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, u, 0}, {31.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, u, 0},
                                {-0.5f, 31.5f, 0.5f, 1, 0xFFFFFFFF, u, 1}};
  IDirect3DVertexBuffer8* buffer = nullptr;
  EXPECT_EQ(device->CreateVertexBuffer(sizeof v, 0, kScreenTexFvf, D3DPOOL_MANAGED, &buffer), D3D_OK);
  BYTE* data = nullptr;
  buffer->Lock(0, 0, &data, 0);
  std::memcpy(data, v, sizeof v);
  buffer->Unlock();
  device->SetStreamSource(0, buffer, sizeof(ScreenTexVertex));
  device->SetVertexShader(kScreenTexFvf);
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  device->BeginScene();
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
  device->EndScene();
  device->SetStreamSource(0, nullptr, 0);
  device->SetTexture(0, nullptr);
  buffer->Release();
  texture->Release();

  IDirect3DSurface8* target = nullptr;
  device->GetRenderTarget(&target);
  IDirect3DTexture8* copy = nullptr;
  EXPECT_EQ(device->CreateTexture(kTargetSize, kTargetSize, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy), D3D_OK);
  IDirect3DSurface8* level = nullptr;
  copy->GetSurfaceLevel(0, &level);
  device->CopyRects(target, nullptr, 0, level, nullptr);
  level->LockRect(&locked, nullptr, D3DLOCK_READONLY);
  uint32_t seen;
  std::memcpy(&seen, static_cast<const uint8_t*>(locked.pBits) + 4 * locked.Pitch + 4 * 4, 4);
  level->UnlockRect();
  level->Release();
  copy->Release();
  target->Release();
  return {static_cast<int>((seen >> 16) & 255), static_cast<int>((seen >> 8) & 255), static_cast<int>(seen & 255),
          -1};
}

using GLFeaturesTest = DeviceTest;

TEST_F(GLFeaturesTest, WhatTheContextLacksIsNeitherReportedNorUsed) {
  struct Row {
    const char* context;
    bool limited;
  };
  for (const Row& row : {Row{"as the driver made it", false}, Row{"a strict 3.3 one", true}}) {
    SCOPED_TRACE(row.context);
    if (row.limited) d3d8LimitGlContext(33, kStrictDriverLacks);
    IDirect3DDevice8* own = nullptr;
    D3DPRESENT_PARAMETERS pp = parameters();
    ASSERT_EQ(direct3D()->CreateDevice(0, D3DDEVTYPE_HAL, window(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &own),
              D3D_OK);
    const GLFeatures& features = GLFeatures::lastLearned();
    D3DCAPS8 caps;
    ASSERT_EQ(own->GetDeviceCaps(&caps), D3D_OK);
    // The adapter reports what the device opened last found.
    D3DCAPS8 adapterCaps;
    ASSERT_EQ(direct3D()->GetDeviceCaps(0, D3DDEVTYPE_HAL, &adapterCaps), D3D_OK);
    EXPECT_EQ(adapterCaps.TextureAddressCaps, caps.TextureAddressCaps);
    EXPECT_EQ(adapterCaps.MaxAnisotropy, caps.MaxAnisotropy);
    if (row.limited) {
      EXPECT_FALSE(features.anisotropy || features.mirrorClamp);
      EXPECT_EQ(features.version, 33);
    }
    EXPECT_EQ((caps.RasterCaps & D3DPRASTERCAPS_ANISOTROPY) != 0, features.anisotropy);
    EXPECT_EQ(caps.MaxAnisotropy, features.anisotropy ? static_cast<DWORD>(features.maxAnisotropy) : 1u);
    EXPECT_EQ((caps.TextureAddressCaps & D3DPTADDRESSCAPS_MIRRORONCE) != 0, features.mirrorClamp);
    const DWORD always = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                         D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV;
    EXPECT_EQ(caps.TextureAddressCaps & always, always);
    const bool mirrorOnce = (caps.TextureAddressCaps & D3DPTADDRESSCAPS_MIRRORONCE) != 0;
    EXPECT_TRUE(near(mirrorOnceAtOnePointEight(own), mirrorOnce ? Pixel{0, 0, 255, -1} : Pixel{255, 0, 0, -1}, 0));
    own->Release();
    d3d8LimitGlContext(0);
  }
}

// The largest texture the device reports and makes is the driver's, at most
// 4096 (GL 3.3 promises 1024); a target (a render-target texture or cube, a
// depth surface) is also held to the driver's renderbuffer limit. A size
// beyond is refused before GL sees it; the largest one is made.
TEST_F(GLFeaturesTest, TheLargestTextureIsTheDriversAtMost4096) {
  clear(0xFF000000);  // the shared device's context is current
  GLint driverTexture = 0, driverCube = 0, driverRenderbuffer = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &driverTexture);
  glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &driverCube);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &driverRenderbuffer);
  struct Row {
    const char* driver;
    int largestTexture;  // the seam's limits, 0: the driver's own
    int largestRenderbuffer;
    UINT texture;  // the largest edges made
    UINT cube;
    UINT target;
  };
  const auto atMost4096 = [](GLint edge) { return static_cast<UINT>(std::min<GLint>(edge, 4096)); };
  const Row rows[] = {
      {"as the driver made it", 0, 0, atMost4096(driverTexture), atMost4096(driverCube),
       atMost4096(driverRenderbuffer)},
      {"with GL 3.3's least", 1024, 1024, 1024, 1024, 1024},
      {"with renderbuffers smaller than textures", 2048, 512, 2048, 2048, 512},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.driver);
    d3d8LimitGlContext(0, {}, row.largestTexture, row.largestRenderbuffer);
    IDirect3DDevice8* own = nullptr;
    D3DPRESENT_PARAMETERS pp = parameters();
    ASSERT_EQ(direct3D()->CreateDevice(0, D3DDEVTYPE_HAL, window(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &own),
              D3D_OK);
    D3DCAPS8 caps;
    ASSERT_EQ(own->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.MaxTextureWidth, row.texture);
    EXPECT_EQ(caps.MaxTextureHeight, row.texture);
    D3DCAPS8 adapterCaps;
    ASSERT_EQ(direct3D()->GetDeviceCaps(0, D3DDEVTYPE_HAL, &adapterCaps), D3D_OK);
    EXPECT_EQ(adapterCaps.MaxTextureWidth, row.texture);
    // Each kind at its largest edge and one beyond (the other side 1 texel,
    // so nothing large is made).
    const auto texture = [&](UINT width, UINT height, DWORD usage) {
      IDirect3DTexture8* made = nullptr;
      const D3DPOOL pool = usage != 0 ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
      const D3DFORMAT format = usage == D3DUSAGE_DEPTHSTENCIL ? D3DFMT_D24S8 : D3DFMT_X8R8G8B8;
      const HRESULT result = own->CreateTexture(width, height, 1, usage, format, pool, &made);
      if (made != nullptr) made->Release();
      return result;
    };
    for (DWORD usage : {DWORD{0}, DWORD{D3DUSAGE_RENDERTARGET}, DWORD{D3DUSAGE_DEPTHSTENCIL}}) {
      SCOPED_TRACE(usage);
      const UINT largest = usage == 0 ? row.texture : std::min(row.texture, row.target);
      EXPECT_EQ(texture(largest, 1, usage), D3D_OK);
      EXPECT_EQ(texture(1, largest, usage), D3D_OK);
      EXPECT_EQ(texture(largest + 1, 1, usage), D3DERR_INVALIDCALL);
      EXPECT_EQ(texture(1, largest + 1, usage), D3DERR_INVALIDCALL);
    }
    IDirect3DSurface8* depth = nullptr;
    EXPECT_EQ(own->CreateDepthStencilSurface(row.target, 1, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &depth), D3D_OK);
    if (depth != nullptr) depth->Release();
    EXPECT_EQ(own->CreateDepthStencilSurface(1, row.target + 1, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &depth),
              D3DERR_INVALIDCALL);
    // Cube textures: the largest target's faces when small enough to make.
    IDirect3DCubeTexture8* cube = nullptr;
    EXPECT_EQ(own->CreateCubeTexture(row.cube + 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &cube), D3DERR_INVALIDCALL);
    const UINT cubeTarget = std::min(row.cube, row.target);
    EXPECT_EQ(own->CreateCubeTexture(cubeTarget + 1, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &cube),
              D3DERR_INVALIDCALL);
    if (cubeTarget <= 512) {
      EXPECT_EQ(own->CreateCubeTexture(cubeTarget, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &cube),
                D3D_OK);
      if (cube != nullptr) cube->Release();
    }
    own->Release();
    d3d8LimitGlContext(0);
  }
}

#ifndef NDEBUG
TEST_F(GLFeaturesTest, AGlErrorInsideALayerCallFailsTheTestNamingTheCall) {
  if (!GLFeatures::lastLearned().debugOutput) GTEST_SKIP() << "the driver has no debug output: GL errors go unwatched";
  clear(0xFF000000);  // the device's context is current
  // No sampler has the name 0: GL_INVALID_OPERATION, and nothing changes.
  glSamplerParameteri(0, GL_TEXTURE_WRAP_S, GL_REPEAT);
  EXPECT_NONFATAL_FAILURE(LayerErrorWatch::failOnRecordedErrors(), "d3d8: GL error in glSamplerParameteri");
}
#endif

}  // namespace
