#pragma once
// Drawing effects and scenes headless in the tests: a renderer on the real
// device layer, one-colour pictures (of the names the drawers load) in a
// directory of the test's own, the texture manager on the renderer, a wide
// perspective view, and probes of rectangular regions of the frame read
// back. Header-only; the effect and the demo-scene tests share it.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/CameraFrustum.h"
#include "foundation/Image.h"
#include "foundation/IniFile.h"
#include "foundation/MathFunctions.h"
#include "foundation/Matrix.h"
#include "foundation/Vector.h"
#include "platform/sys/Quit.h"
#include "rendering/Renderer.h"
#include "scene/RM_Object.h"
#include "scene/RM_Texture.h"
#include "support/HeadlessRenderer.h"
#include "support/TempDir.h"

// A rectangle of the frame in fractions of its width and height, (0, 0) at
// the top left.
struct FrameRegion {
  float left, top, right, bottom;
};

class EffectDrawing {
 public:
  explicit EffectDrawing(int frameSize = 64) : size(frameSize) {
    // The sine table, as the program fills it at start-up, and a fixed seed.
    initMath();
    seedRandom(20240615u);
    drawer = startHeadlessRenderer(size, thirtyTwoBitFormat(), true);
    if (!ready()) return;
    setPictureLocator([this](String& path, const String& name) {
      path = String(pictureFile(name.getChars()).c_str());
      struct stat info {};
      return stat(path.getChars(), &info) == 0;
    });
    setResourceManagerRenderer(drawer.get());
    savedVrmlPath = iniFile.getString("vrmlPath");
    savedObjectPath = iniFile.getString("objectPath");
    iniFile.setString("vrmlPath", pictures.path().c_str());
    iniFile.setString("objectPath", pictures.path().c_str());
    // The frustum of the parts whose content lies far away.
    CameraFrustum::useFarScene(drawer.get());
  }
  ~EffectDrawing() {
    if (ready()) {
      iniFile.setString("vrmlPath", savedVrmlPath);
      iniFile.setString("objectPath", savedObjectPath);
    }
    setResourceManagerRenderer(nullptr);
    setPictureLocator(PictureLocator());
    drawer.reset();
    sysTakeQuitRequest();
  }
  EffectDrawing(const EffectDrawing&) = delete;
  EffectDrawing& operator=(const EffectDrawing&) = delete;

  bool ready() const { return drawer != nullptr && drawer->getDevice() != nullptr; }
  Renderer* renderer() { return drawer.get(); }

  // A 16 x 16 picture of one colour under `name` (any case).
  void picture(const char* name, const Color& colour) {
    Image image;
    image.create(16, 16);
    image.fillRect(0, 0, 16, 16, colour);
    std::string file = pictureFile(name);
    image.saveJPG(file.substr(0, file.size() - 4).c_str(), 95);
  }

  // A VRML scene object under `name` (any case).
  void object(const char* name, const char* vrml) {
    std::string file = pictureFile(name);
    std::ofstream(file.substr(0, file.size() - 4) + ".wrl", std::ios::binary) << vrml;
  }

  void lookAt(const Vector& eye, const Vector& target, const Vector& up = Vector(0, 1, 0)) {
    Matrix camera;
    camera.setLookAt(eye, target, up);
    drawer->setCameraMatrix(camera);
  }

  // One frame: the scene bracket, a clear to `background`, the drawing, the
  // end of the scene (deferred triangles drawn), then the pixels read back.
  void frame(const std::function<void()>& draw, const Color& background = Color(0, 0, 0, 1)) {
    clearColour = background.toARGB() & 0x00FFFFFFu;
    drawer->beginScene();
    drawer->clear(7, background, 0, 1.0f);
    draw();
    drawer->endScene();
    readBack();
  }
  // Reads the current target without drawing.
  void readBack() {
    IDirect3DDevice8* device = drawer->getDevice();
    IDirect3DSurface8* target = nullptr;
    device->GetRenderTarget(&target);
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    IDirect3DTexture8* copy = nullptr;
    size = static_cast<int>(desc.Width < desc.Height ? desc.Width : desc.Height);
    pixels.assign(static_cast<size_t>(size) * size, 0);
    if (SUCCEEDED(device->CreateTexture(desc.Width, desc.Height, 1, 0, desc.Format, D3DPOOL_SYSTEMMEM, &copy))) {
      IDirect3DSurface8* level = nullptr;
      copy->GetSurfaceLevel(0, &level);
      device->CopyRects(target, nullptr, 0, level, nullptr);
      D3DLOCKED_RECT locked{};
      level->LockRect(&locked, nullptr, D3DLOCK_READONLY);
      for (int y = 0; y < size; ++y) {
        std::memcpy(&pixels[static_cast<size_t>(y) * size], static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch,
                    static_cast<size_t>(size) * 4);
      }
      level->UnlockRect();
      level->Release();
      copy->Release();
    }
    target->Release();
  }

  uint32_t pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * size + x] & 0x00FFFFFFu; }
  // Pixels of the region that differ from the clear colour by more than
  // `margin` in some channel.
  int litPixels(const FrameRegion& r, int margin = 24) const {
    int lit = 0;
    forEach(r, [&](uint32_t p) { lit += distance(p, clearColour) > margin ? 1 : 0; });
    return lit;
  }
  // Whether every pixel of the region is the clear colour (within 3).
  bool isClear(const FrameRegion& r) const {
    bool clear = true;
    forEach(r, [&](uint32_t p) { clear = clear && distance(p, clearColour) <= 3; });
    return clear;
  }
  // The mean of one channel (16 red, 8 green, 0 blue) over the region.
  float meanChannel(const FrameRegion& r, int shift) const {
    float sum = 0.0f;
    int n = 0;
    forEach(r, [&](uint32_t p) {
      sum += static_cast<float>((p >> shift) & 0xFF);
      ++n;
    });
    return n > 0 ? sum / static_cast<float>(n) : 0.0f;
  }

  // The frame read back as a JPEG file (name + ".jpg"), for looking at.
  void save(const char* name) const {
    Image image;
    image.create(size, size);
    std::memcpy(image.getPixels(), pixels.data(), pixels.size() * 4);
    image.saveJPG(name, 95);
  }

  static constexpr FrameRegion whole{0.0f, 0.0f, 1.0f, 1.0f};

 private:
  std::string pictureFile(const char* name) const {
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return pictures.path() + lower + ".jpg";
  }
  static int distance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16}) {
      int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
      if (d < 0) d = -d;
      if (d > most) most = d;
    }
    return most;
  }
  template <class F>
  void forEach(const FrameRegion& r, F f) const {
    const int x0 = static_cast<int>(r.left * size), x1 = static_cast<int>(r.right * size);
    const int y0 = static_cast<int>(r.top * size), y1 = static_cast<int>(r.bottom * size);
    for (int y = y0; y < y1 && y < size; ++y) {
      for (int x = x0; x < x1 && x < size; ++x) f(pixel(x, y));
    }
  }

  int size;
  TempDir pictures;
  std::unique_ptr<Renderer> drawer;
  std::vector<uint32_t> pixels;
  uint32_t clearColour = 0;
  String savedVrmlPath;
  String savedObjectPath;
};
