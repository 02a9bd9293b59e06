// Full screen on a device of its own: the window covers its display and
// shows the back buffer scaled with its aspect kept, centred between black
// bars, read back from the window itself; back in a window, the window has
// its former place and size.
#include <SDL.h>
#include <gtest/gtest.h>

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/sys/WindowHandle.h"
#include "support/HeadlessDevice.h"

namespace {

constexpr D3DCOLOR kPicture = 0xFF3366CC;

// SDL's video and the GL driver stay loaded to the end, as for the shared
// device (DeviceFixture.cpp says why).
void keepVideo() {
  static const bool kept = [] {
    setenv("LP_NUM_THREADS", "0", 0);
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_GL_LoadLibrary(nullptr);
    return true;
  }();
  (void)kept;
}

// A hidden window of its own and its device, first windowed.
class OwnDevice {
 public:
  OwnDevice(int x, int y, int width, int height) {
    keepVideo();
    handle.sdlWindow = SDL_CreateWindow("full screen test", x, y, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    direct3D = Direct3DCreate8(D3D_SDK_VERSION);
    if (handle.sdlWindow == nullptr || direct3D == nullptr) return;
    D3DPRESENT_PARAMETERS pp = windowedPresentParameters(&handle, 16);
    direct3D->CreateDevice(0, D3DDEVTYPE_HAL, &handle, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device);
  }
  ~OwnDevice() {
    if (device != nullptr) device->Release();
    if (direct3D != nullptr) direct3D->Release();
    if (handle.sdlWindow != nullptr) SDL_DestroyWindow(handle.sdlWindow);
  }
  OwnDevice(const OwnDevice&) = delete;
  OwnDevice& operator=(const OwnDevice&) = delete;

  HRESULT resetTo(bool windowed, UINT width, UINT height) {
    D3DPRESENT_PARAMETERS pp = windowedPresentParameters(&handle, width);
    pp.BackBufferHeight = height;
    pp.Windowed = windowed ? TRUE : FALSE;
    return device->Reset(&pp);
  }
  SDL_Rect place() const {
    SDL_Rect r{};
    SDL_GetWindowPosition(handle.sdlWindow, &r.x, &r.y);
    SDL_GetWindowSize(handle.sdlWindow, &r.w, &r.h);
    return r;
  }
  // The window's pixels as 0xRRGGBB, top row first (GL's rows run upwards).
  std::vector<uint32_t> windowPixels(int width, int height) const {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint8_t* p = &rgba[(static_cast<size_t>(height - 1 - y) * width + x) * 4];
        pixels[static_cast<size_t>(y) * width + x] = static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
      }
    }
    return pixels;
  }

  HWND__ handle;
  IDirect3D8* direct3D = nullptr;
  IDirect3DDevice8* device = nullptr;
};

SDL_Rect displayBounds() {
  keepVideo();
  SDL_Rect display{};
  SDL_GetDisplayBounds(0, &display);
  return display;
}

// A back buffer shape and where its picture lies on the display: points as
// fractions of the display's width and height, inside the picture or in a bar.
struct Probe {
  float x, y;
  bool picture;
};
struct AspectCase {
  const char* name;
  UINT width, height;  // 0 x 0: the display's shape
  std::vector<Probe> probes;
};

void PrintTo(const AspectCase& c, std::ostream* out) { *out << c.name; }

class FullScreenAspect : public ::testing::TestWithParam<AspectCase> {};

TEST_P(FullScreenAspect, ThePictureIsScaledWithItsAspectKeptBetweenBlackBars) {
  const AspectCase& c = GetParam();
  const SDL_Rect display = displayBounds();
  ASSERT_GT(display.w, 0);
  // The window made as large as the display, so that the headless surface
  // behind it holds every pixel Present writes.
  OwnDevice own(display.x, display.y, display.w, display.h);
  ASSERT_NE(own.device, nullptr) << SDL_GetError();
  const UINT width = c.width != 0 ? c.width : static_cast<UINT>(display.w / 16);
  const UINT height = c.height != 0 ? c.height : static_cast<UINT>(display.h / 16);
  ASSERT_EQ(own.resetTo(false, width, height), D3D_OK);
  ASSERT_EQ(own.device->Clear(0, nullptr, D3DCLEAR_TARGET, kPicture, 1.0f, 0), D3D_OK);
  ASSERT_EQ(own.device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  const std::vector<uint32_t> shown = own.windowPixels(display.w, display.h);
  for (const Probe& probe : c.probes) {
    const int x = static_cast<int>(probe.x * (display.w - 1));
    const int y = static_cast<int>(probe.y * (display.h - 1));
    SCOPED_TRACE(testing::Message() << "at " << x << ", " << y);
    EXPECT_EQ(shown[static_cast<size_t>(y) * display.w + x], probe.picture ? (kPicture & 0xFFFFFFu) : 0u);
  }
}

const AspectCase kAspectCases[] = {
    {"wider", 64, 16,
     {{0.5f, 0.5f, true}, {0.0f, 0.5f, true}, {1.0f, 0.5f, true}, {0.5f, 0.02f, false}, {0.5f, 0.98f, false}}},
    {"taller", 16, 64,
     {{0.5f, 0.5f, true}, {0.5f, 0.0f, true}, {0.5f, 1.0f, true}, {0.02f, 0.5f, false}, {0.98f, 0.5f, false}}},
    {"theDisplays", 0, 0,
     {{0.5f, 0.5f, true}, {0.0f, 0.0f, true}, {1.0f, 0.0f, true}, {0.0f, 1.0f, true}, {1.0f, 1.0f, true}}},
};

INSTANTIATE_TEST_SUITE_P(BackBuffers, FullScreenAspect, ::testing::ValuesIn(kAspectCases),
                         [](const ::testing::TestParamInfo<AspectCase>& c) { return std::string(c.param.name); });

TEST(FullScreenWindow, CoversTheDisplayAndGivesTheWindowBackItsPlace) {
  const SDL_Rect display = displayBounds();
  OwnDevice own(30, 40, 320, 200);
  ASSERT_NE(own.device, nullptr) << SDL_GetError();
  ASSERT_EQ(own.resetTo(false, 64, 48), D3D_OK);
  SDL_Rect full = own.place();
  EXPECT_EQ(full.x, display.x);
  EXPECT_EQ(full.y, display.y);
  EXPECT_EQ(full.w, display.w);
  EXPECT_EQ(full.h, display.h);
  ASSERT_EQ(own.resetTo(false, 64, 48), D3D_OK) << "full screen again: nothing moves";
  ASSERT_EQ(own.resetTo(true, 320, 200), D3D_OK);
  SDL_Rect back = own.place();
  EXPECT_EQ(back.x, 30);
  EXPECT_EQ(back.y, 40);
  EXPECT_EQ(back.w, 320);
  EXPECT_EQ(back.h, 200);
}

}  // namespace
