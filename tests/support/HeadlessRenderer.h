#pragma once
// A Renderer drawing through the real device layer headless, for the tests
// and the benchmarks: one hidden window and one kept reference to the
// Direct3D interface for the whole executable, a windowed renderer started
// on them with the usual test view, and a four-corner quad put into device
// buffers. Header-only, so only the executables that draw pull it in.
#include <cstdint>
#include <cstring>
#include <memory>

#include "foundation/Matrix.h"
#include "platform/win/WinUser.h"
#include "rendering/IndexBuffer.h"
#include "rendering/Renderer.h"
#include "rendering/TextureFormat.h"
#include "rendering/VertexBuffer.h"

struct HeadlessDisplay {
  HWND window = nullptr;
  IDirect3D8* d3d = nullptr;
};

inline LRESULT headlessWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

inline HWND makeHeadlessWindow() {
  constexpr int kWindowSize = 64;
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = headlessWindowProc;
  windowClass.lpszClassName = "HeadlessDisplay";
  RegisterClassA(&windowClass);
  return CreateWindowExA(0, "HeadlessDisplay", "headless", WS_OVERLAPPED, 0, 0, kWindowSize, kWindowSize, nullptr,
                         nullptr, nullptr, nullptr);
}

// Made on first use and never released: the last reference to the interface
// going away would shut SDL's video and the GL driver down, and the window
// with them. A member is null where it could not be made. A test that resets
// the window layer (winResetForTest) destroys every window, this one too;
// the next use makes it again.
inline HeadlessDisplay& headlessDisplay() {
  static HeadlessDisplay display = [] {
    HeadlessDisplay made;
    made.window = makeHeadlessWindow();
    made.d3d = Direct3DCreate8(D3D_SDK_VERSION);
    return made;
  }();
  RECT client{};
  if (display.window != nullptr && !GetClientRect(display.window, &client)) display.window = makeHeadlessWindow();
  return display;
}

// X8R8G8B8 back buffer and textures without alpha preferred.
inline TextureFormat thirtyTwoBitFormat() {
  TextureFormat format;
  format.set32Bit(false);
  return format;
}

// The whole width x height target, a frustum of x and y from -1 to 1 at the
// near plane 1 (far 100), and an identity camera looking along +z.
inline void setHeadlessView(Renderer& renderer, int width, int height) {
  renderer.setViewport(Viewport(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f));
  renderer.setFrustum(Frustum(-1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 100.0f, false));
  renderer.setCameraMatrix(Matrix());
}
inline void setHeadlessView(Renderer& renderer, int size) { setHeadlessView(renderer, size, size); }

// A windowed width x height renderer on the shared window, handed a
// reference of its own to the kept interface, with the view above once its
// device is made. Null when the window or the interface could not be made;
// callers check getDevice() for the device.
inline std::unique_ptr<Renderer> startHeadlessRenderer(int width, int height, const TextureFormat& format,
                                                       bool stencil = false) {
  HeadlessDisplay& display = headlessDisplay();
  if (display.window == nullptr || display.d3d == nullptr) return nullptr;
  display.d3d->AddRef();
  direct3DInterface = display.d3d;
  auto renderer = std::make_unique<Renderer>();
  renderer->init(display.window, width, height, false, stencil, false, format, 0, 0);
  if (renderer->getDevice() != nullptr) setHeadlessView(*renderer, width, height);
  return renderer;
}
// The same, size x size.
inline std::unique_ptr<Renderer> startHeadlessRenderer(int size, const TextureFormat& format, bool stencil = false) {
  return startHeadlessRenderer(size, size, format, stencil);
}

// Four corners in `format` as the two triangles 0 1 2 and 0 2 3.
struct DeviceQuad {
  RefPtr<VertexBuffer> vb;
  RefPtr<IndexBuffer> ib;
};
template <class Vertex>
DeviceQuad makeDeviceQuad(Renderer& renderer, const Vertex (&corners)[4], VertexFormat& format) {
  DeviceQuad quad;
  quad.vb = renderer.createVertexBuffer();
  quad.vb->create(4, &format, 0);
  std::memcpy(quad.vb->lock(0, -1, false), corners, sizeof corners);
  quad.vb->unLock();
  quad.ib = renderer.createIndexBuffer();
  quad.ib->create(6, false);
  const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
  std::memcpy(quad.ib->lock(0, -1, false), indices, sizeof indices);
  quad.ib->unLock();
  return quad;
}

// A square of one colour at view depth z over x0..x1, y0..y1: position and
// diffuse colour only.
inline DeviceQuad makeSolidQuad(Renderer& renderer, float x0, float y0, float x1, float y1, float z, uint32_t argb) {
  struct Vertex {
    float x, y, z;
    uint32_t colour;
  };
  const Vertex corners[4] = {{x0, y1, z, argb}, {x1, y1, z, argb}, {x1, y0, z, argb}, {x0, y0, z, argb}};
  VertexFormat format;
  format.useNormal(false);
  format.setTexCoordSetCount(0);
  return makeDeviceQuad(renderer, corners, format);
}
