// SkyBox: its cube, what each pass does, and its centre following the camera.
#include <gtest/gtest.h>

#include <cmath>

#include "rendering/RendererFixture.h"
#include "scene/MeshDisplay.h"
#include "scene/SkyBox.h"

namespace {

class SkyBoxTest : public RendererFixture {};

TEST_F(SkyBoxTest, CubeHasOnePartPerSideAndCornersAtTheDistance) {
  Renderer& r = start();
  SkyBox sky(&r);
  sky.init("clouds");
  MeshDisplay* display = sky.getMesh()->getMeshDisplay();
  // Must hold before the loop below indexes six parts.
  ASSERT_EQ(display->parts.getCount(), 6);
  for (int p = 0; p < 6; ++p) {
    // Each side is a quad of four corners drawn as two triangles, hence six indices.
    EXPECT_EQ(display->parts[p]->indexBuffer->getIndexCount(), 6) << p;
    EXPECT_EQ(display->parts[p]->vertexBuffer->getVertexCount(), 4) << p;
  }
  // getScale is the cube's edge length, and a corner lies half the space diagonal from the centre:
  // about 6350.85 * 0.5 * 1.732 = 5500.
  float cornerDistance = sky.getScale() * 0.5f * std::sqrt(3.0f);
  EXPECT_NEAR(cornerDistance, 5500.0f, 0.01f);
}

TEST_F(SkyBoxTest, PassesClearDrawOrSkip) {
  Renderer& r = start();
  SkyBox sky(&r);
  sky.init("clouds");
  const struct {
    int passFlags;
    bool draws;
  } cases[] = {{1, true}, {4, false}, {32, false}, {8, true}};
  for (const auto& c : cases) {
    // Recorded draws add up over the cases, so each pass is compared with the count just before
    // it.
    size_t before = device().draws.size();
    r.beginScene();
    sky.render(nullptr, c.passFlags);
    r.endScene();
    EXPECT_EQ(device().draws.size() > before, c.draws) << c.passFlags;
  }
}

TEST_F(SkyBoxTest, CentreFollowsTheCameraOnTheNearPlane) {
  Renderer& r = start();
  SkyBox sky(&r);
  sky.init("clouds");
  Matrix camera;
  camera.setPosition(Vector(100, 0, 0));
  r.setCameraMatrix(camera);
  r.setFrustum(Frustum(-1, -1, 1, 1, 2, 1000, false));
  sky.render(nullptr, 1);
  // render leaves the cube's placement in object transform 0. The camera's x of 100 is kept, and
  // the near distance of 2 is added along its view direction, z.
  Matrix placement = r.getObjectTransform(0);
  EXPECT_NEAR(placement.getPosition().x, 100.0f, 1e-4f);
  EXPECT_NEAR(placement.getPosition().z, 2.0f, 1e-4f);
}

}  // namespace
