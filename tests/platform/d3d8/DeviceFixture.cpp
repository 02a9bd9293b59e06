/*
 * Keeps one window, Direct3D object and device alive across tests, and supplies the drawing and
 * read-back steps the tests are built from. SetUp opens the shared objects on first use and then
 * resets the device, so a test begins from default states whatever the previous one left behind.
 * Drawing goes from drawRect through drawTriangles to drawPrimitives, which owns the vertex buffer
 * for the length of one draw. Results come back through readSurface, which widens 16-bit formats
 * to eight bits a channel, and pixelAt picks a single pixel from it for comparison with near.
 */
#include "DeviceFixture.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/d3d8/D3D8TestSeam.h"
#include "platform/sys/FaultInjection.h"
#include "platform/sys/WindowHandle.h"
#include "support/HeadlessDevice.h"

namespace {

// Owns one reference to the device, one to the Direct3D object, and the window. The handle is
// stored by value because its address is passed to CreateDevice and to later resets, so it must
// stay in place while the device lives.
struct Shared {
  SDL_Window* sdlWindow = nullptr;
  HWND__ handle;
  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
};

// A function-local static is built on the first call, so callers do not depend on the
// initialisation order of globals in other translation units.
Shared& shared() {
  static Shared state;
  return state;
}

// Created on first use, released when the test executable ends.
class SharedDeviceEnvironment : public ::testing::Environment {
 public:
  // Runs from the dependent object to what it rests on: device, Direct3D object, window. The null
  // checks cover an openShared that stopped halfway, and the final assignment lets a later
  // openShared start afresh.
  void TearDown() override {
    Shared& s = shared();
    if (s.device != nullptr) s.device->Release();
    if (s.d3d != nullptr) s.d3d->Release();
    if (s.sdlWindow != nullptr) SDL_DestroyWindow(s.sdlWindow);
    s = Shared();
  }
};

// GoogleTest takes ownership of the environment and deletes it. Registering from a global
// initialiser puts it in place before the tests run.
const auto* environment = ::testing::AddGlobalTestEnvironment(new SharedDeviceEnvironment);

// A fatal assertion returns from this function alone, so SetUp has to check the device again.
// Objects made before a failure stay in the shared state, where TearDown can release them.
void openShared() {
  Shared& s = shared();
  if (s.device != nullptr) return;
  // llvmpipe without its rasteriser threads: tiny targets draw as fast, and
  // the leak checker's stop-the-world at exit meets no driver threads.
  setenv("LP_NUM_THREADS", "0", 0);
  // References of our own keep SDL's video and the GL driver loaded to the
  // end: unloading the driver would hide its process-lifetime caches from
  // the leak checker's suppressions.
  SDL_InitSubSystem(SDL_INIT_VIDEO);
  // A null path selects the default GL library.
  SDL_GL_LoadLibrary(nullptr);
  s.d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(s.d3d, nullptr);
  s.sdlWindow = SDL_CreateWindow("d3d8 test", 0, 0, kTargetSize, kTargetSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(s.sdlWindow, nullptr) << SDL_GetError();
  // Must come before CreateDevice, which receives this handle as its window.
  s.handle.sdlWindow = s.sdlWindow;
  D3DPRESENT_PARAMETERS pp = DeviceTest::parameters();
  ASSERT_EQ(s.d3d->CreateDevice(0, D3DDEVTYPE_HAL, &s.handle, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &s.device),
            D3D_OK);
}

}  // namespace

IDirect3D8* DeviceTest::direct3D() { return shared().d3d; }
IDirect3DDevice8* DeviceTest::device() { return shared().device; }
HWND DeviceTest::window() { return &shared().handle; }

D3DPRESENT_PARAMETERS DeviceTest::parameters(D3DFORMAT format, D3DFORMAT depth) {
  return windowedPresentParameters(&shared().handle, kTargetSize, format, depth);
}

// Opening has to come first because the reset needs a device. The reset then discards render
// states, bindings and back-buffer sizes left by an earlier test.
void DeviceTest::SetUp() {
  openShared();
  ASSERT_NE(device(), nullptr);
  resetTo(D3DFMT_X8R8G8B8);
}

// Faults and overrides are set through free functions rather than on a fixture object, so they are
// dropped here before another test begins.
void DeviceTest::TearDown() {
  sysClearFaults();
  d3d8ClearTestSeam();
}

// References to default-pool resources, the back buffer included, must be released before this
// call, or a debug build refuses the reset.
void DeviceTest::resetTo(D3DFORMAT format, D3DFORMAT depth) {
  D3DPRESENT_PARAMETERS pp = parameters(format, depth);
  ASSERT_EQ(device()->Reset(&pp), D3D_OK);
}

// A null surface means the current render target; GetRenderTarget adds a reference, which is given
// back at the end. If the system-memory texture cannot be made, a failure is recorded and the
// result is all zeros at the surface's size.
std::vector<uint32_t> DeviceTest::readSurface(IDirect3DSurface8* surface) {
  IDirect3DSurface8* source = surface;
  if (source == nullptr) device()->GetRenderTarget(&source);
  D3DSURFACE_DESC desc;
  source->GetDesc(&desc);
  IDirect3DTexture8* copy = nullptr;
  std::vector<uint32_t> pixels(desc.Width * desc.Height, 0);
  EXPECT_EQ(device()->CreateTexture(desc.Width, desc.Height, 1, 0, desc.Format, D3DPOOL_SYSTEMMEM, &copy), D3D_OK);
  if (copy != nullptr) {
    IDirect3DSurface8* level = nullptr;
    copy->GetSurfaceLevel(0, &level);
    // A count of zero with null rectangles copies the whole surface. CopyRects does not convert
    // formats, so the copy was created with the source's own format.
    EXPECT_EQ(device()->CopyRects(source, nullptr, 0, level, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(level->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (UINT y = 0; y < desc.Height; ++y) {
      // Rows are stepped by the pitch, which may be larger than the width times the texel size.
      const auto* row = static_cast<const uint8_t*>(locked.pBits) + y * static_cast<UINT>(locked.Pitch);
      for (UINT x = 0; x < desc.Width; ++x) {
        uint32_t value = 0;
        switch (desc.Format) {
          case D3DFMT_R5G6B5: {
            uint16_t s;
            std::memcpy(&s, row + x * 2, 2);
            // Widened with the high bits repeated so white reads 255.
            const uint32_t r = (s >> 11) & 31, g = (s >> 5) & 63, b = s & 31;
            // A 5-bit 16 becomes 128 | 4 = 132 and a 6-bit 32 becomes 128 | 2 = 130. The format
            // stores no alpha, so it reads as opaque.
            value = 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
            break;
          }
          case D3DFMT_X1R5G5B5:
          case D3DFMT_A1R5G5B5: {
            uint16_t s;
            std::memcpy(&s, row + x * 2, 2);
            const uint32_t r = (s >> 10) & 31, g = (s >> 5) & 31, b = s & 31, a = (s >> 15) & 1;
            // One alpha bit becomes 0 or 255. X1R5G5B5 shares this path, so its unused top bit
            // shows up as alpha.
            value = (a ? 0xFF000000u : 0u) | ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
            break;
          }
          default:
            // Meant for formats of four bytes a texel, which are copied unchanged, including the
            // unused byte of X8R8G8B8.
            std::memcpy(&value, row + x * 4, 4);
            break;
        }
        pixels[y * desc.Width + x] = value;
      }
    }
    level->UnlockRect();
    level->Release();
    copy->Release();
  }
  if (surface == nullptr) source->Release();
  return pixels;
}

// The coordinates must lie within the surface. The whole surface is read back on each call, so
// tests that need many pixels are better served by one readSurface.
Pixel DeviceTest::pixelAt(int x, int y, IDirect3DSurface8* surface) {
  IDirect3DSurface8* source = surface;
  if (source == nullptr) device()->GetRenderTarget(&source);
  D3DSURFACE_DESC desc;
  source->GetDesc(&desc);
  const std::vector<uint32_t> pixels = readSurface(source);
  if (surface == nullptr) source->Release();
  // Rows are packed without padding here: in a 64-wide surface, (7, 4) is index 4 * 64 + 7 = 263.
  const uint32_t v = pixels[static_cast<size_t>(y) * desc.Width + static_cast<size_t>(x)];
  return {static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255), static_cast<int>(v & 255),
          static_cast<int>(v >> 24)};
}

// The vertex count sizes the upload and the primitive count drives the draw, so the caller must
// keep them consistent. The FVF code doubles as the vertex shader handle and stays set afterwards.
void DeviceTest::drawPrimitives(D3DPRIMITIVETYPE type, DWORD fvf, UINT stride, const void* vertices,
                                UINT vertexCount, UINT primitiveCount) {
  IDirect3DVertexBuffer8* buffer = nullptr;
  ASSERT_EQ(device()->CreateVertexBuffer(stride * vertexCount, 0, fvf, D3DPOOL_MANAGED, &buffer), D3D_OK);
  BYTE* data = nullptr;
  ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
  std::memcpy(data, vertices, stride * vertexCount);
  buffer->Unlock();
  EXPECT_EQ(device()->SetStreamSource(0, buffer, stride), D3D_OK);
  EXPECT_EQ(device()->SetVertexShader(fvf), D3D_OK);
  EXPECT_EQ(device()->BeginScene(), D3D_OK);
  EXPECT_EQ(device()->DrawPrimitive(type, 0, primitiveCount), D3D_OK);
  EXPECT_EQ(device()->EndScene(), D3D_OK);
  // Unbinding drops the device's hold on the buffer, so the release below can free it.
  device()->SetStreamSource(0, nullptr, 0);
  buffer->Release();
}

void DeviceTest::drawTriangles(DWORD fvf, UINT stride, const void* vertices, UINT vertexCount) {
  drawPrimitives(D3DPT_TRIANGLELIST, fvf, stride, vertices, vertexCount, vertexCount / 3);
}

void DeviceTest::drawRect(float x0, float y0, float x1, float y1, float z, D3DCOLOR colour) {
  // Direct3D pixel centres sit at the integers: a rectangle covering pixels
  // x0..x1-1 runs from x0 - 0.5 to x1 - 0.5.
  const float l = x0 - 0.5f, t = y0 - 0.5f, r = x1 - 0.5f, b = y1 - 0.5f;
  // Both triangles run clockwise on screen, so they survive the default culling of
  // counter-clockwise faces.
  const ScreenVertex v[6] = {{l, t, z, 1, colour}, {r, t, z, 1, colour}, {l, b, z, 1, colour},
                             {r, t, z, 1, colour}, {r, b, z, 1, colour}, {l, b, z, 1, colour}};
  drawTriangles(kScreenFvf, sizeof(ScreenVertex), v, 6);
}

void DeviceTest::clear(D3DCOLOR colour, float z, DWORD stencil) {
  // All three planes are cleared together, so the bound depth surface needs a stencil format; with
  // D16 this assertion fails.
  ASSERT_EQ(device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, colour, z, stencil),
            D3D_OK);
}

// The caller owns the returned reference. The size is checked first because the row copies below
// read width * height texels from the vector.
IDirect3DTexture8* DeviceTest::texelTexture(UINT width, UINT height, const std::vector<uint32_t>& texels) {
  if (texels.size() != static_cast<size_t>(width) * height) {
    ADD_FAILURE() << texels.size() << " texels for " << width << " x " << height;
    return nullptr;
  }
  IDirect3DTexture8* texture = nullptr;
  if (device()->CreateTexture(width, height, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture) != D3D_OK) {
    ADD_FAILURE() << "CreateTexture failed";
    return nullptr;
  }
  D3DLOCKED_RECT locked;
  if (texture->LockRect(0, &locked, nullptr, 0) != D3D_OK) {
    ADD_FAILURE() << "LockRect failed";
    texture->Release();
    return nullptr;
  }
  for (UINT y = 0; y < height; ++y) {
    std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * static_cast<UINT>(locked.Pitch), &texels[y * width],
                width * sizeof(uint32_t));
  }
  texture->UnlockRect(0);
  return texture;
}

::testing::AssertionResult near(const Pixel& actual, const Pixel& expected, int tolerance) {
  // The tolerance is inclusive. A negative expected alpha, such as -1, leaves alpha out of the
  // comparison.
  auto off = [&](int a, int e) { return std::abs(a - e) > tolerance; };
  if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b) ||
      (expected.a >= 0 && off(actual.a, expected.a))) {
    return ::testing::AssertionFailure() << "pixel (" << actual.r << ", " << actual.g << ", " << actual.b << ", "
                                         << actual.a << ") expected (" << expected.r << ", " << expected.g << ", "
                                         << expected.b << ", " << expected.a << ") within " << tolerance;
  }
  return ::testing::AssertionSuccess();
}

D3DMATRIX identityMatrix() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// Direct3D multiplies row vectors from the left, so the offsets go in the fourth row.
D3DMATRIX translationMatrix(float x, float y, float z) {
  D3DMATRIX m = identityMatrix();
  m._41 = x;
  m._42 = y;
  m._43 = z;
  return m;
}

D3DMATRIX scalingMatrix(float x, float y, float z) {
  D3DMATRIX m{};
  m._11 = x;
  m._22 = y;
  m._33 = z;
  m._44 = 1.0f;
  return m;
}

// View depth is copied into w, and z / w runs from 0 at zn to 1 at zf. With zn = 1 and zf = 5, _33
// is 1.25 and _43 is -1.25: depth 5 gives (6.25 - 1.25) / 5 = 1. The two planes must differ, and
// aspect must not be zero.
D3DMATRIX perspectiveMatrix(float fovY, float aspect, float zn, float zf) {
  const float yScale = 1.0f / std::tan(fovY / 2.0f), xScale = yScale / aspect;
  D3DMATRIX m{};
  m._11 = xScale;
  m._22 = yScale;
  m._33 = zf / (zf - zn);
  m._34 = 1.0f;
  m._43 = -zn * zf / (zf - zn);
  return m;
}

DWORD floatBits(float value) {
  DWORD bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}
