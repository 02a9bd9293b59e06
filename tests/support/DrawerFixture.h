#pragma once
// DrawerFixture: the headless set-up of the effect and scene tests. A
// renderer on the real device layer (64 x 64, 32 bits, with a stencil
// buffer) that the resource managers use, the demo's camera frustum,
// a data directory of the test's own for pictures and objects (names are
// looked up lower-cased, as the default data set stores them), a fixed
// random seed, and a frame helper that clears, draws and reads the target
// back, so that tests probe regions for drawn or untouched pixels.
//
// Header-only: the effect and the scene tests share it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "app/CameraFrustum.h"
#include "foundation/Image.h"
#include "foundation/IniFile.h"
#include "foundation/MathFunctions.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "platform/sys/FaultInjection.h"
#include "platform/sys/Quit.h"
#include "rendering/Light.h"
#include "rendering/Renderer.h"
#include "scene/RM_Object.h"
#include "scene/RM_Texture.h"
#include "support/DebugCapture.h"
#include "support/DevicePixels.h"
#include "support/HeadlessRenderer.h"
#include "support/TempDir.h"

// A screen region in fractions of the target, (0, 0) at the top left.
struct Region {
  float left, top, right, bottom;
  const char* name;
};

namespace region {
constexpr Region whole{0.0f, 0.0f, 1.0f, 1.0f, "whole"};
constexpr Region centre{0.4f, 0.4f, 0.6f, 0.6f, "centre"};
constexpr Region middle{0.47f, 0.47f, 0.53f, 0.53f, "middle"};
constexpr Region topLeft{0.0f, 0.0f, 0.12f, 0.12f, "top left"};
constexpr Region topRight{0.88f, 0.0f, 1.0f, 0.12f, "top right"};
constexpr Region bottomLeft{0.0f, 0.88f, 0.12f, 1.0f, "bottom left"};
constexpr Region bottomRight{0.88f, 0.88f, 1.0f, 1.0f, "bottom right"};
}  // namespace region

// What a probe expects of its region: some pixel drawn (away from the
// clear colour), every pixel still at the clear colour, or every pixel
// near white.
enum class Seen { drawn, untouched, bright };

struct Probe {
  Region where;
  Seen seen;
};

// One frame read back, with the colour it was cleared to.
class Frame {
 public:
  static constexpr int kDrawnDifference = 24;
  static constexpr int kUntouchedTolerance = 6;
  static constexpr int kBright = 200;

  Frame(TargetPixels read, uint32_t clearedTo) : target(std::move(read)), clearColour(clearedTo) {}

  // The largest channel difference from the clear colour in the region.
  int difference(const Region& r) const {
    int largest = 0;
    forEach(r, [&](uint32_t p) {
      for (int shift = 0; shift <= 16; shift += 8) {
        int d = static_cast<int>((p >> shift) & 255) - static_cast<int>((clearColour >> shift) & 255);
        largest = std::max(largest, d < 0 ? -d : d);
      }
    });
    return largest;
  }
  bool drawn(const Region& r) const { return difference(r) > kDrawnDifference; }
  bool untouched(const Region& r) const { return difference(r) <= kUntouchedTolerance; }
  bool bright(const Region& r) const {
    int darkest = 255;
    forEach(r, [&](uint32_t p) {
      for (int shift = 0; shift <= 16; shift += 8) darkest = std::min(darkest, static_cast<int>((p >> shift) & 255));
    });
    return darkest > kBright;
  }
  bool shows(const Probe& p) const {
    switch (p.seen) {
      case Seen::drawn:
        return drawn(p.where);
      case Seen::untouched:
        return untouched(p.where);
      default:
        return bright(p.where);
    }
  }
  // The mean of one channel (16 red, 8 green, 0 blue) over the region.
  double mean(const Region& r, int shift) const {
    double sum = 0.0;
    int n = 0;
    forEach(r, [&](uint32_t p) {
      sum += static_cast<double>((p >> shift) & 255);
      ++n;
    });
    return n == 0 ? 0.0 : sum / n;
  }
  bool readable() const { return !target.pixels.empty(); }
  const TargetPixels& pixels() const { return target; }

 private:
  template <class Visit>
  void forEach(const Region& r, Visit visit) const {
    if (target.pixels.empty()) return;
    const int x0 = static_cast<int>(r.left * target.width), x1 = static_cast<int>(r.right * target.width);
    const int y0 = static_cast<int>(r.top * target.height), y1 = static_cast<int>(r.bottom * target.height);
    for (int y = y0; y < std::max(y1, y0 + 1) && y < target.height; ++y) {
      for (int x = x0; x < std::max(x1, x0 + 1) && x < target.width; ++x) visit(target.at(x, y));
    }
  }

  TargetPixels target;
  uint32_t clearColour;
};

class DrawerFixture : public ::testing::Test {
 public:
  static constexpr int kSize = 64;
  static constexpr uint32_t kSeed = 12345;

  DrawerFixture()
      : savedVrmlPath(iniFile.getString("vrmlPath")), savedObjectPath(iniFile.getString("objectPath")) {}

  void SetUp() override {
    initMath();
    seedRandom(kSeed);
    renderer = startHeadlessRenderer(kSize, thirtyTwoBitFormat(), true);
    ASSERT_NE(renderer, nullptr) << "no hidden window or Direct3D interface";
    ASSERT_NE(renderer->getDevice(), nullptr);
    useDemoView();
    setResourceManagerRenderer(renderer.get());
    iniFile.setString("vrmlPath", data.path().c_str());
    iniFile.setString("objectPath", data.path().c_str());
    setPictureLocator([this](String& path, const String& name) {
      path = String(data.path().c_str()) + name.toLower() + ".jpg";
      struct stat info {};
      return stat(path.getChars(), &info) == 0;
    });
  }

  void TearDown() override {
    light = RefPtr<DirectionalLight>();
    setPictureLocator(PictureLocator());
    iniFile.setString("vrmlPath", savedVrmlPath);
    iniFile.setString("objectPath", savedObjectPath);
    setResourceManagerRenderer(nullptr);
    renderer.reset();
    sysClearFaults();
    d3d8ClearTestSeam();
    sysTakeQuitRequest();
  }

  // The frustum the demo, test and particle modes draw under and an
  // identity camera.
  void useDemoView() {
    CameraFrustum::useFarScene(renderer.get());
    renderer->setCameraMatrix(Matrix());
  }
  // The camera at `eye` looking at `target`, y up.
  void lookAt(const Vector& eye, const Vector& target) {
    Matrix camera;
    camera.setLookAt(eye, target, Vector(0.0f, 1.0f, 0.0f));
    renderer->setCameraMatrix(camera);
  }

  // A white directional light shining along `direction`, kept by the
  // fixture (for lit drawers that bring no light of their own).
  void whiteLight(const Vector& direction) {
    light = RefPtr<DirectionalLight>(new DirectionalLight(renderer.get()));
    light->setColor(Color(1, 1, 1, 1));
    light->setDirection(direction);
    light->setEnabled(true);
  }

  // A picture of the data directory, painted by `paint` at size x size.
  template <class Paint>
  void paintedPicture(const std::string& name, int size, Paint paint) {
    Image image;
    image.create(size, size);
    paint(image);
    image.saveJPG(file(name).c_str(), 95);
  }
  void picture(const std::string& name, const Color& colour, int size = 16) {
    paintedPicture(name, size, [&](Image& image) { image.clear(colour); });
  }
  // The six face pictures of a cube texture, all of one colour.
  void cubePictures(const std::string& name, const Color& colour) {
    for (const char* face : {"_LF", "_RT", "_TP", "_BM", "_FR", "_BA"}) picture(name + face, colour);
  }
  void object(const std::string& name, const std::string& vrml) {
    std::ofstream(file(name) + ".wrl", std::ios::binary) << vrml;
  }

  // Clears target, depth and stencil to `clearColour`, draws, reads back.
  template <class Draw>
  Frame frame(Draw draw, uint32_t clearColour = 0x000000u) {
    renderer->beginScene();
    renderer->clear(7, Color(((clearColour >> 16) & 255) / 255.0f, ((clearColour >> 8) & 255) / 255.0f,
                             (clearColour & 255) / 255.0f, 1.0f),
                    0, 1.0f);
    draw();
    renderer->endScene();
    return Frame(readTargetPixels(renderer->getDevice()), clearColour);
  }

  std::string file(const std::string& name) const {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return data.file(lower);
  }

  TempDir data;
  std::unique_ptr<Renderer> renderer;
  RefPtr<DirectionalLight> light;
  DebugCapture debug;
  String savedVrmlPath;
  String savedObjectPath;
};

// A line naming what each probe expected and saw.
inline std::string describe(const Frame& frame, const Probe* probes, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    const Seen seen = probes[i].seen;
    const char* expected = seen == Seen::drawn ? " drawn" : seen == Seen::untouched ? " untouched" : " bright";
    text += std::string(probes[i].where.name) + expected + " (difference " +
            std::to_string(frame.difference(probes[i].where)) + "); ";
  }
  return text;
}
