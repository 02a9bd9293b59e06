// Scene drawing on the real device layer, headless: pixels read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/d3d8/D3D8TestSeam.h"
#include "platform/sys/FaultInjection.h"
#include "platform/sys/Quit.h"
#include "platform/win/WinUser.h"
#include "rendering/Renderer.h"
#include "scene/StencilShadow.h"

namespace {

constexpr int kSize = 64;

LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// One hidden window and one kept reference to the Direct3D interface for
// the whole executable, so the video system stays up to the end.
HWND sharedWindow() {
  static HWND window = nullptr;
  if (window == nullptr) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.lpszClassName = "ScenePixelTest";
    RegisterClassA(&windowClass);
    window = CreateWindowExA(0, "ScenePixelTest", "scene test", WS_OVERLAPPED, 0, 0, kSize, kSize, nullptr, nullptr,
                             nullptr, nullptr);
  }
  return window;
}

// Released at exit only: the last reference would shut the video system down.
IDirect3D8* keptInterface() {
  static IDirect3D8* kept = nullptr;
  if (kept == nullptr) {
    kept = Direct3DCreate8(D3D_SDK_VERSION);
    std::atexit([] { kept->Release(); });
  }
  return kept;
}

// A box between two corners, every face wound so that its face normal
// points outward (the front face seen from outside).
RefPtr<Mesh> box(const Vector& lo, const Vector& hi, float grey) {
  RefPtr<Mesh> mesh(new Mesh);
  Vector* v = mesh->setVertexCount(8);
  for (int i = 0; i < 8; ++i) v[i].set((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
  mesh->setColorCount(1)->set(grey, grey, grey, 1);
  mesh->setMaterialCount(1);
  const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  Vector centre = lo + hi;
  centre.scale(0.5f);
  Triangle* t = mesh->setTriangleCount(12);
  for (int q = 0; q < 6; ++q) {
    int a = quads[q][0], b = quads[q][1], c = quads[q][2], d = quads[q][3];
    Vector normal;
    normal.cross(v[b] - v[a], v[c] - v[a]);
    Vector faceCentre = v[a] + v[c];
    faceCentre.scale(0.5f);
    if (normal.dot(faceCentre - centre) < 0) std::swap(b, d);
    t[2 * q].setVertices(a, b, c).setColors(0, 0, 0).setMaterial(0);
    t[2 * q + 1].setVertices(a, c, d).setColors(0, 0, 0).setMaterial(0);
  }
  return mesh;
}

class ScenePixelTest : public ::testing::Test {
 protected:
  void start(bool stencil) {
    HWND window = sharedWindow();
    direct3DInterface = keptInterface();
    ASSERT_NE(direct3DInterface, nullptr);
    direct3DInterface->AddRef();
    renderer = std::make_unique<Renderer>();
    TextureFormat format;
    format.set32Bit(false);
    renderer->init(window, kSize, kSize, false, stencil, false, format, 0, 0);
    ASSERT_NE(renderer->getDevice(), nullptr);
    renderer->setViewport(Viewport(0.0f, 0.0f, kSize, kSize, 0.0f, 1.0f));
    renderer->setFrustum(Frustum(-1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 100.0f, false));
    renderer->setCameraMatrix(Matrix());
  }

  void TearDown() override {
    stencilShadow = nullptr;
    renderer.reset();
    sysClearFaults();
    d3d8ClearTestSeam();
    sysTakeQuitRequest();
  }

  void draw(const RefPtr<Mesh>& mesh) {
    renderer->setObjectTransform(Matrix(), 0);
    mesh->renderMeshDisplay();
  }

  uint32_t pixel(int x, int y) {
    IDirect3DDevice8* device = renderer->getDevice();
    IDirect3DSurface8* target = nullptr;
    device->GetRenderTarget(&target);
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    IDirect3DTexture8* copy = nullptr;
    uint32_t value = 0;
    if (SUCCEEDED(device->CreateTexture(desc.Width, desc.Height, 1, 0, desc.Format, D3DPOOL_SYSTEMMEM, &copy))) {
      IDirect3DSurface8* level = nullptr;
      copy->GetSurfaceLevel(0, &level);
      device->CopyRects(target, nullptr, 0, level, nullptr);
      D3DLOCKED_RECT locked{};
      level->LockRect(&locked, nullptr, D3DLOCK_READONLY);
      std::memcpy(&value, static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
      level->UnlockRect();
      level->Release();
      copy->Release();
    }
    target->Release();
    return value & 0x00FFFFFFu;
  }

  static int green(uint32_t rgb) { return static_cast<int>((rgb >> 8) & 0xFF); }

  std::unique_ptr<Renderer> renderer;
};

// A white floor far behind a grey box, a point light to the right of the
// camera: the box's shadow falls on the floor to the left of the box.
TEST_F(ScenePixelTest, StencilShadowDarkensWhatTheBoxHidesFromTheLight) {
  start(true);
  RefPtr<Mesh> floor = box(Vector(-40, -40, 20), Vector(40, 40, 21), 1.0f);
  RefPtr<Mesh> caster = box(Vector(-1, -1, 9), Vector(1, 1, 11), 0.5f);
  floor->createMeshDisplay(renderer.get(), false);
  caster->createMeshDisplay(renderer.get(), false);
  stencilShadow = new StencilShadow(renderer.get());
  renderer->beginScene();
  renderer->clear(1 | 2, Color(0, 0, 0, 0), 0, 1.0f);
  draw(floor);
  draw(caster);
  stencilShadow->addCaster(caster, Vector(5, 0, 0), 100.0f);
  stencilShadow->render();
  renderer->endScene();
  EXPECT_GT(stencilShadow->getShadowTriangleCount(), 0);
  // Floor x = -5 (in the shadow) is column 24, x = +10 (lit) column 48, at z = 20.
  const struct {
    int x;
    int y;
    int expectedGreen;
    const char* what;
  } cases[] = {
      {24, 32, 102, "floor in the shadow: white times 0.4"},
      {48, 32, 255, "floor in the light"},
      {10, 32, 255, "floor left of the shadow"},
      {32, 32, 127, "the box itself is not darkened by its own volume"},
  };
  for (const auto& c : cases) EXPECT_NEAR(green(pixel(c.x, c.y)), c.expectedGreen, 3) << c.what;
}

}  // namespace
