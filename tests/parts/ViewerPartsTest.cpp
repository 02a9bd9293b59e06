// The object viewer (mode 2) and the particle viewer (mode 4) on the default
// data, run in-process by the application on its own settings file, frames
// read back at fixed clock times.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "parts/ObjectViewerPart.h"
#include "parts/PartFactory.h"
#include "parts/ParticleViewerPart.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "platform/sys/Quit.h"
#include "platform/win/WinTestSeam.h"
#include "rendering/Renderer.h"
#include "scene/StencilShadow.h"
#include "support/DebugCapture.h"
#include "support/DrawerFixture.h"
#include "support/FrameColours.h"
#include "support/ModeApplication.h"
#include "support/ScreenShotPlaces.h"

namespace {

// Modes 2 and 4 in a 160 x 120 window.
class ViewerParts : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ModeApplication::videoReady()) << SDL_GetError(); }
  void TearDown() override {
    mode.reset();
    EXPECT_FALSE(sysTakeQuitRequest()) << "the mode ended itself";
  }

  void start(int number, int width = 160, int height = 120) {
    mode = std::make_unique<ModeApplication>(number, width, height);
    ASSERT_NE(application->getPart(), nullptr);
  }
  // The frame the application draws once its clock has run on by `seconds`.
  Frame frameAfter(double seconds, uint32_t clearedTo) {
    mode->frame(seconds);
    return Frame(readTargetPixels(application->getRenderer()->getDevice()), clearedTo);
  }

  std::unique_ptr<ModeApplication> mode;
};

// Every mesh of the scene drawn or not.
void showScene(MeshContainer& scene, bool shown) {
  for (int i = 0; i < scene.getOneMeshCount(); ++i) scene.setMeshEnabled(scene.getOneMesh(i)->getName(), shown);
}

constexpr uint32_t kFogColour = 0xBBA817;  // (0.735, 0.661, 0.093)

TEST_F(ViewerParts, TheObjectViewerShowsItsObjectInTheFog) {
  start(2);
  auto* viewer = dynamic_cast<ObjectViewerPart*>(application->getPart());
  ASSERT_NE(viewer, nullptr);
  d3d8ResetStatistics();
  for (double step : {0.5, 1.5}) {
    Frame seen = frameAfter(step, kFogColour);
    EXPECT_TRUE(seen.drawn(region::centre)) << "the object at " << viewer->getTime() << " s";
  }
  EXPECT_EQ(d3d8GetStatistics().presents, 2u);
  // The screenshot: the frame at 512 x 512 as "screenShot.jpg" in the base
  // directory.
  ScreenShotPlaces shots;
  shots.take([&] { viewer->screenShot(); });
  EXPECT_TRUE(shots.nothingElseWritten());
  Image shot;
  ASSERT_TRUE(shot.decodeJPG(shots.shot().c_str()));
  EXPECT_EQ(shot.getWidth(), 512);
  EXPECT_EQ(shot.getHeight(), 512);
  showScene(*viewer->getScene(), false);
  Frame empty = frameAfter(0.5, kFogColour);
  EXPECT_TRUE(empty.untouched(region::centre)) << "nothing but the fog without the object";
  EXPECT_DOUBLE_EQ(viewer->getTime(), 2.5);
}

TEST_F(ViewerParts, TheObjectViewerFollowsTheMouse) {
  start(2);
  auto* viewer = dynamic_cast<ObjectViewerPart*>(application->getPart());
  ASSERT_NE(viewer, nullptr);
  const MeshBounds& bounds = viewer->getScene()->getBounds();
  ASSERT_GT(bounds.radius, 0.0f);
  const struct {
    float x, y;
    Vector offset;  // of the camera from the centre, in radii: "mouseScaleX" 2 pi turns once a window
  } moves[] = {{0, 0, Vector(0, 0, -1)}, {0.25f, 0, Vector(1, 0, 0)}, {0.5f, 0, Vector(0, 0, 1)}};
  for (const auto& move : moves) {
    viewer->mouseMove(move.x, move.y);
    frameAfter(0.1, kFogColour);
    const Vector eye = application->getRenderer()->getCameraMatrix().getPosition();
    EXPECT_NEAR(eye.x, bounds.centre.x + move.offset.x * bounds.radius, 1e-2f * bounds.radius) << move.x;
    EXPECT_NEAR(eye.y, bounds.centre.y + move.offset.y * bounds.radius, 1e-2f * bounds.radius) << move.x;
    EXPECT_NEAR(eye.z, bounds.centre.z + move.offset.z * bounds.radius, 1e-2f * bounds.radius) << move.x;
  }
}

// The keys act on key-down; the first key pressed marks the time, so 'C'
// before any 'B' goes back to it.
TEST_F(ViewerParts, TheKeysRestartMarkAndGoBack) {
  start(2);
  auto* viewer = dynamic_cast<ObjectViewerPart*>(application->getPart());
  ASSERT_NE(viewer, nullptr);
  const struct {
    double advance;
    int key;
    bool released;
    double time;
    double bookmark;
  } steps[] = {
      {1.0, 'X', true, 1.0, -1.0},  // a release first: no mark yet
      {0.0, 'X', false, 1.0, 1.0},  // the first key pressed marks the time
      {1.0, 'C', false, 1.0, 1.0},  // back to it
      {1.0, 'B', false, 2.0, 2.0},
      {0.5, 'A', false, 0.0, 2.0},  // restarted
      {0.5, 'C', false, 2.0, 2.0},
      {0.5, 'C', true, 2.5, 2.0},   // releases do nothing
  };
  ObjectViewerPart::setBookmarkForTest(-1.0);
  for (const auto& step : steps) {
    if (step.advance > 0) frameAfter(step.advance, kFogColour);
    viewer->key(step.key, step.released);
    EXPECT_DOUBLE_EQ(viewer->getTime(), step.time) << static_cast<char>(step.key) << (step.released ? " up" : " down");
    EXPECT_DOUBLE_EQ(ObjectViewerPart::getBookmark(), step.bookmark) << static_cast<char>(step.key);
  }
}

// The largest difference of the two frames' mean red, green or blue over
// the region.
double meanDifference(const Frame& a, const Frame& b, const Region& r) {
  double largest = 0.0;
  for (int shift : {0, 8, 16}) largest = std::max(largest, std::abs(a.mean(r, shift) - b.mean(r, shift)));
  return largest;
}

TEST_F(ViewerParts, TheParticleViewerShowsItsObjectsShadowsAndParticles) {
  start(4);
  auto* viewer = dynamic_cast<ParticleViewerPart*>(application->getPart());
  ASSERT_NE(viewer, nullptr);
  ASSERT_FALSE(stencilShadow.isNull()) << "mode 4's settings switch stencil shadows on";
  const Vector before = viewer->getParticlePositions()[0];
  Frame seen = frameAfter(0.5, 0);
  EXPECT_GT(stencilShadow->getShadowTriangleCount(), 0);
  EXPECT_EQ(viewer->getParticles()->getCount(), ParticleViewerPart::kParticleCount);
  // Each main render moves every particle once, the glow pass once more.
  const float moved = before.x - viewer->getParticlePositions()[0].x;
  const float speed = viewer->getParticleSpeeds()[0];
  EXPECT_TRUE(std::abs(moved - 2 * speed) < 1e-3f || moved < 0) << moved << " for a speed of " << speed;
  showScene(*viewer->getScene(), false);
  Frame empty = frameAfter(0.5, 0);
  EXPECT_GT(meanDifference(seen, empty, region::centre), 40.0) << "the object fills the middle of the view";
}

// The share of a frame's pixels near white in every channel.
double washedOut(const Frame& frame) {
  const TargetPixels& target = frame.pixels();
  int white = 0;
  for (uint32_t p : target.pixels) white += (p & 0xFF) > 230 && ((p >> 8) & 0xFF) > 230 && ((p >> 16) & 0xFF) > 230;
  return target.pixels.empty() ? 1.0 : static_cast<double>(white) / static_cast<double>(target.pixels.size());
}

// The pointer's place in the window is the orbit (the window's middle looks
// up from below): from wherever it starts, the glowing particles show on
// the sky around the object, the frame neither washed out white (glow
// over a bright object filling the view) nor black.
TEST_F(ViewerParts, TheParticleViewerShowsParticlesOnTheSkyFromWhereverThePointerStarts) {
  start(4);
  auto* viewer = dynamic_cast<ParticleViewerPart*>(application->getPart());
  ASSERT_NE(viewer, nullptr);
  const struct {
    float x, y;
    const char* orbit;
  } pointers[] = {{0.0f, 0.0f, "level, from the front"}, {0.5f, 0.5f, "from below, behind"},
                  {0.25f, 0.9f, "from the side, over the top"}, {0.75f, 0.25f, "from the other side, tilted"}};
  for (const auto& pointer : pointers) {
    viewer->mouseMove(pointer.x, pointer.y);
    Frame seen = frameAfter(0.25, 0);
    EXPECT_LT(washedOut(seen), 0.25) << "only the object's lit sides may bloom, " << pointer.orbit;
    const double mean = (seen.mean(region::whole, 0) + seen.mean(region::whole, 8) + seen.mean(region::whole, 16)) / 3;
    EXPECT_GT(mean, 8.0) << pointer.orbit;
    EXPECT_LT(mean, 160.0) << pointer.orbit;
    EXPECT_TRUE(showsColour(seen, region::whole, Primary::blue)) << "glowing particles, " << pointer.orbit;
  }
}

// The part of a frame below the statistics, which take at most the top
// four lines of 3 % of the height.
constexpr Region kBelowStatistics{0.0f, 0.15f, 1.0f, 1.0f, "below the statistics"};

int firstRowBelowStatistics(const TargetPixels& frame) {
  return static_cast<int>(kBelowStatistics.top * static_cast<float>(frame.height));
}

// The median of each channel over the rows from `top` down.
uint32_t medianColour(const TargetPixels& frame, int top) {
  uint32_t median = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    std::vector<uint8_t> values;
    for (size_t i = static_cast<size_t>(top) * frame.width; i < frame.pixels.size(); ++i) {
      values.push_back(static_cast<uint8_t>(frame.pixels[i] >> shift));
    }
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    median |= static_cast<uint32_t>(values[values.size() / 2]) << shift;
  }
  return median;
}

bool alike(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > tolerance) return false;
  }
  return true;
}

constexpr int kFlat = 6;  // colour steps in each channel

// The size of the flat region round (x, y): the pixels joined to it side
// by side whose colours all lie within kFlat of its own, none of them
// `taken` before, none above row `top`; marks them taken.
size_t takeFlatRegion(const TargetPixels& frame, std::vector<bool>& taken, int top, int x, int y) {
  const uint32_t first = frame.at(x, y);
  std::vector<std::pair<int, int>> open{{x, y}};
  taken[static_cast<size_t>(y) * frame.width + x] = true;
  size_t size = 0;
  while (!open.empty()) {
    const auto [px, py] = open.back();
    open.pop_back();
    ++size;
    const std::pair<int, int> sides[] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
    for (const auto& [nx, ny] : sides) {
      if (nx < 0 || ny < top || nx >= frame.width || ny >= frame.height) continue;
      const size_t n = static_cast<size_t>(ny) * frame.width + nx;
      if (taken[n] || !alike(frame.pixels[n], first, kFlat)) continue;
      taken[n] = true;
      open.push_back({nx, ny});
    }
  }
  return size;
}

// The largest flat region of the object in the rows from `top` down, as a
// share of them, counted only where the frame differs from the same view
// drawn without the object: the fog or the sky behind it is not the
// object's face. (The particle viewer's particles move between the two
// frames, so there much of the sky counts too; with its stars and
// particles it is not flat.)
double largestFlatShare(const TargetPixels& seen, const TargetPixels& without, int top) {
  std::vector<bool> taken(seen.pixels.size());
  for (size_t i = 0; i < seen.pixels.size(); ++i) {
    taken[i] = static_cast<int>(i) / seen.width < top || alike(seen.pixels[i], without.pixels[i], kFlat);
  }
  size_t largest = 0;
  for (int y = top; y < seen.height; ++y) {
    for (int x = 0; x < seen.width; ++x) {
      if (taken[static_cast<size_t>(y) * seen.width + x]) continue;
      largest = std::max(largest, takeFlatRegion(seen, taken, top, x, y));
    }
  }
  return static_cast<double>(largest) / static_cast<double>((seen.height - top) * seen.width);
}

// The pointer's place over the window is the orbit: across the width a
// full turn round the object, down the height a half turn from level
// through straight below to behind. Wherever a user's pointer rests, each
// viewer shows its object: moved by the window's pointer messages to the
// middles of a 3 x 3 grid over a 640 x 480 window, every frame below the
// statistics has a tenth of its pixels well off its median colour, no flat
// face of the object fills more than 30 % of it, and the object stands in
// the middle of the view, where the camera looks.
TEST_F(ViewerParts, EachViewerShowsItsObjectFromEveryPointerPlace) {
  constexpr int kWidth = 640, kHeight = 480;
  constexpr int kWellOff = 40;
  for (int number : {2, 4}) {
    start(number, kWidth, kHeight);
    auto* viewer = dynamic_cast<ViewerPart*>(application->getPart());
    ASSERT_NE(viewer, nullptr) << number;
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 3; ++column) {
        const int x = (2 * column + 1) * kWidth / 6, y = (2 * row + 1) * kHeight / 6;
        winPostMessage(application->getWindow(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        const Frame seen = frameAfter(0.25, 0);
        showScene(*viewer->getScene(), false);
        const Frame without = frameAfter(0.0, 0);
        showScene(*viewer->getScene(), true);
        const TargetPixels& pixels = seen.pixels();
        const int top = firstRowBelowStatistics(pixels);
        const Frame againstMedian(pixels, medianColour(pixels, top));
        const double area = static_cast<double>(pixels.width * (pixels.height - top));
        const double off = againstMedian.pixelsAway(kBelowStatistics, kWellOff) / area;
        const double flat = largestFlatShare(pixels, without.pixels(), top);
        SCOPED_TRACE("mode " + std::to_string(number) + ", pointer at " + std::to_string(x) + ", " +
                     std::to_string(y));
        EXPECT_GE(off, 0.10) << "the object shows";
        EXPECT_LE(flat, 0.30) << "one flat face fills the view";
        EXPECT_GT(meanDifference(seen, without, region::middle), 40.0) << "the object in the middle";
      }
    }
    mode.reset();
  }
}

TEST(ViewerPartState, TheShadowLightCirclesAboutYAndX) {
  DebugCapture quiet;
  ParticleViewerPart viewer(nullptr);
  const struct {
    double time;
    Vector light;
  } rows[] = {{0.0, Vector(-200, 0, 0)}, {1.5707963, Vector(0, -200, 0)}, {3.1415927, Vector(200, 0, 0)}};
  double advanced = 0.0;
  for (const auto& row : rows) {
    viewer.update(row.time - advanced);
    advanced = row.time;
    const Vector light = viewer.shadowLightPosition();
    EXPECT_NEAR(light.x, row.light.x, 1e-3f) << row.time;
    EXPECT_NEAR(light.y, row.light.y, 1e-3f) << row.time;
    EXPECT_NEAR(light.z, row.light.z, 1e-3f) << row.time;
  }
}

TEST(ViewerPartState, SyncValueAndNotesStartAtZero) {
  for (int mode : {2, 4}) {
    DebugCapture quiet;
    std::unique_ptr<MainPart> part(createModePart(mode, nullptr));
    EXPECT_EQ(part->getSyncValue(), 0) << mode;
    for (int slot = -1; slot <= 50; ++slot) EXPECT_EQ(part->isNoteOn(slot), 0) << mode << " slot " << slot;
    part->setNote(49, 100);
    part->setNote(50, 100);
    EXPECT_EQ(part->isNoteOn(49), 100);
    EXPECT_EQ(part->isNoteOn(50), 0);
    EXPECT_EQ(part->getBeat(), 0.0f);
    setResourceManagerRenderer(nullptr);
  }
}

}  // namespace
