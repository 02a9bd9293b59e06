#pragma once
// DrawerFixture: the headless set-up of the effect and scene tests. A
// renderer on the real device layer (64 x 64, 32 bits, with a stencil
// buffer) that the resource managers use, the demo's camera frustum,
// a data directory of the test's own for pictures and objects (names are
// looked up lower-cased, as the default data set stores them), a fixed
// random seed, and a frame helper that clears, draws and reads the target
// back, so that tests probe regions for drawn or untouched pixels.
//
// Tests of effects on the plain headless view instead (usePlainView) find
// the data directory through the settings' paths, as the player finds its
// files, and draw squares of one colour, fonts and files of their own.
//
// Header-only: the effect, part and scene tests share it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "app/AppTestSupport.h"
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

// One cell of a test font page: the character it shows and its ink columns
// (first and last, inclusive; -1: no ink).
struct FontCell {
  char code;
  int inkFrom, inkTo;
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
    forEach(r, [&](uint32_t p) { largest = std::max(largest, distance(p, clearColour)); });
    return largest;
  }
  bool drawn(const Region& r) const { return difference(r) > kDrawnDifference; }
  // How many pixels of the region differ from the clear colour by more
  // than `margin` in some channel.
  int pixelsAway(const Region& r, int margin = kDrawnDifference) const {
    int away = 0;
    forEach(r, [&](uint32_t p) { away += distance(p, clearColour) > margin ? 1 : 0; });
    return away;
  }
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
  // The largest difference of the two colours' red, green and blue.
  static int distance(uint32_t a, uint32_t b) {
    int largest = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
      largest = std::max(largest, d < 0 ? -d : d);
    }
    return largest;
  }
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
    if (settingsReplaced) ::useSettings("");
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
  // The camera at `eye` looking at `target`, y up unless said otherwise.
  void lookAt(const Vector& eye, const Vector& target, const Vector& up = Vector(0.0f, 1.0f, 0.0f)) {
    Matrix camera;
    camera.setLookAt(eye, target, up);
    renderer->setCameraMatrix(camera);
  }

  // The plain headless view instead of the demo's: the identity camera and
  // the frustum +-1 at distance 1, so at z = 10 the view spans -10..10. The
  // data directory is found through the settings' paths (useDataSettings),
  // the generator is seeded with 1 and no message is caught yet.
  void usePlainView() {
    plainView = true;
    setHeadlessView(*renderer, targetSide);
    useDataSettings();
    seedRandom(1);
    debug.clear();
  }
  // The settings become the data directory for pictures, misc files and
  // objects, followed by `more`; pictures are then found by their names as
  // given (no lower-casing locator).
  void useDataSettings(const std::string& more = "") {
    const std::string directory = " \"" + data.path() + "\" ";
    const std::string text =
        "texturePath" + directory + "miscPath" + directory + "objectPath" + directory + "vrmlPath" + directory + more;
    ::useSettings(text.c_str());
    setPictureLocator(PictureLocator());
    settingsReplaced = true;
  }

  // Another renderer: `side` square, with or without a stencil (and
  // so a 24- or 16-bit depth buffer), on the fixture's view. Whatever was
  // made on the old one must be gone first.
  void restart(int side = kSize, bool stencil = true) {
    setResourceManagerRenderer(nullptr);
    renderer.reset();
    renderer = startHeadlessRenderer(side, thirtyTwoBitFormat(), stencil);
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(renderer->getDevice(), nullptr);
    // A windowed device takes the hidden window's size; others by reset.
    if (side != kSize) renderer->resize(side, side);
    targetSide = side;
    setHeadlessView(*renderer, targetSide);
    if (!plainView) useDemoView();
    setResourceManagerRenderer(renderer.get());
  }

  // A pixel of the current target, 0x00RRGGBB.
  uint32_t pixel(int x, int y) { return readTargetPixel(renderer->getDevice(), x, y); }
  static int red(uint32_t rgb) { return static_cast<int>((rgb >> 16) & 0xFF); }
  static int green(uint32_t rgb) { return static_cast<int>((rgb >> 8) & 0xFF); }
  static int blue(uint32_t rgb) { return static_cast<int>(rgb & 0xFF); }

  // A square of one colour at view depth z over x0..x1, y0..y1.
  DeviceQuad solid(float x0, float y0, float x1, float y1, float z, uint32_t argb) {
    return makeSolidQuad(*renderer, x0, y0, x1, y1, z, argb);
  }
  // Draws it with its vertex colour, unlit and unculled, under whatever
  // blend, depth and fog states are set; the stage and cull states go back
  // to their defaults, as every drawer leaves them.
  void draw(const DeviceQuad& quad) {
    renderer->setObjectTransform(Matrix(), 0);
    renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullNone);
    renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
    renderer->setTextureState(0, TextureStateId::colorOp, TextureStateValue::opSelectArg2);
    renderer->setTextureState(0, TextureStateId::alphaOp, TextureStateValue::opSelectArg2);
    renderer->drawIndexedTriangles(quad.vb, quad.ib, 0, -1);
    renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullCounterClockwise);
    renderer->setTextureState(0, TextureStateId::colorOp, TextureStateValue::opModulate);
    renderer->setTextureState(0, TextureStateId::alphaOp, TextureStateValue::opSelectArg1);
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
  // A JPEG picture in the data directory, under its name as given.
  void savePicture(const std::string& name, Image& picture) { picture.saveJPG(data.file(name).c_str(), 100); }
  // A file of the data directory with exactly these bytes.
  void saveFile(const std::string& name, const std::string& bytes) {
    FILE* out = std::fopen(data.file(name).c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }

  // A font page picture of `side` x `side` pixels cut into cells of `cell`
  // pixels: white ink on black in the colour picture, the same shape in the
  // alpha picture; its glyph table names the cells' characters in order.
  void saveFontPage(const std::string& name, int side, int cell, const std::vector<FontCell>& cells) {
    Image colour, alpha;
    colour.create(side, side);
    alpha.create(side, side);
    colour.clear(Color(0, 0, 0, 1));
    alpha.clear(Color(0, 0, 0, 1));
    std::string table;
    const int columns = side / cell;
    for (size_t i = 0; i < cells.size(); ++i) {
      table += cells[i].code;
      if (cells[i].inkFrom < 0) continue;
      const int x = static_cast<int>(i) % columns * cell + cells[i].inkFrom;
      const int y = static_cast<int>(i) / columns * cell;
      const int width = cells[i].inkTo - cells[i].inkFrom + 1;
      colour.fillRect(x, y, width, cell, Color(1, 1, 1, 1));
      alpha.fillRect(x, y, width, cell, Color(1, 1, 1, 1));
    }
    savePicture(name, colour);
    savePicture(name + "Alpha", alpha);
    saveFile(name + ".rlc", table);
  }
  // The two pages of the font kind every part prints with: FONT1 holds five
  // of its sixteen 32-pixel cells, FONT2 names six characters for its four.
  // Neither table fits its picture, on purpose: the font's warnings about
  // them are marked as expected in the test's output.
  void saveStandardFontPages() {
    saveFontPage("FONT1", 128, 32, {{'A', 8, 23}, {'I', 14, 17}, {' ', 0, 31}, {'E', -1, -1}, {'W', 0, 31}});
    saveFontPage("FONT2", 64, 32, {{'Z', 4, 27}, {'a', 4, 27}, {'b', 4, 27}, {'c', 4, 27}, {'d', 4, 27}, {'e', 4, 27}});
    debug.expectOnConsole("(5 of 16), the characters of the others missing:" + data.file("FONT1.rlc"),
                          "the drawer fixture's FONT1 table names 5 of its 16 cells");
    debug.expectOnConsole("(6 for 4), the rest ignored:" + data.file("FONT2.rlc"),
                          "the drawer fixture's FONT2 table names 6 characters for 4 cells");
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
  int targetSide = kSize;  // the target's width and height
  bool plainView = false;
  bool settingsReplaced = false;
};

// The fixture on the plain headless view (usePlainView), for the effects
// whose tests place squares and text in view space.
class PlainViewFixture : public DrawerFixture {
 protected:
  void SetUp() override {
    DrawerFixture::SetUp();
    if (renderer != nullptr && renderer->getDevice() != nullptr) usePlainView();
  }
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
