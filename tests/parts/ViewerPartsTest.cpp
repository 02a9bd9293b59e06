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

#include "parts/ObjectViewerPart.h"
#include "parts/PartFactory.h"
#include "parts/ParticleViewerPart.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "platform/sys/Quit.h"
#include "rendering/Renderer.h"
#include "scene/StencilShadow.h"
#include "support/DebugCapture.h"
#include "support/DrawerFixture.h"
#include "support/FrameColours.h"
#include "support/ModeApplication.h"

namespace {

// Modes 2 and 4 in a 160 x 120 window.
class ViewerParts : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ModeApplication::videoReady()) << SDL_GetError(); }
  void TearDown() override {
    mode.reset();
    EXPECT_FALSE(sysTakeQuitRequest()) << "the mode ended itself";
  }

  void start(int number) {
    mode = std::make_unique<ModeApplication>(number, 160, 120);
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
  // The screenshot: the frame at 512 x 512 as "screenShot.jpg".
  TempDir shots;
  const std::string kept = std::filesystem::current_path().string();
  std::filesystem::current_path(shots.path());
  viewer->screenShot();
  std::filesystem::current_path(kept);
  Image shot;
  ASSERT_TRUE(shot.decodeJPG(shots.file("screenShot.jpg").c_str()));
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
  double largest = 0.0;
  for (int shift : {0, 8, 16}) {
    largest = std::max(largest, std::abs(seen.mean(region::centre, shift) - empty.mean(region::centre, shift)));
  }
  EXPECT_GT(largest, 40.0) << "the object fills the middle of the view";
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
