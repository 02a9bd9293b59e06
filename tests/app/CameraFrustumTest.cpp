// The two camera frustums on the device: what lies how far ahead is drawn.
#include "app/CameraFrustum.h"

#include <gtest/gtest.h>

#include "rendering/RenderStateIds.h"
#include "rendering/TextureStages.h"
#include "support/DevicePixels.h"
#include "support/HeadlessRenderer.h"

namespace {

// The size of the shared headless window.
constexpr int kSize = 64;

// A white square facing the camera `distance` ahead, covering the middle of
// the view; the centre pixel tells whether it was drawn over the black.
bool drawnAt(Renderer& renderer, const Frustum& frustum, float distance) {
  struct Vertex {
    float x, y, z, nx, ny, nz;
    uint32_t colour;
    float u, v;
  };
  // The half size grows with the distance, 60 at 300 and 0.002 at 0.01, so the square takes up the
  // same share of the view in every row and only the near and far planes decide whether it shows.
  const float h = distance * 0.2f;
  const Vertex corners[4] = {{-h, h, distance, 0, 0, -1, 0xFFFFFFFFu, 0, 0},
                             {h, h, distance, 0, 0, -1, 0xFFFFFFFFu, 1, 0},
                             {h, -h, distance, 0, 0, -1, 0xFFFFFFFFu, 1, 1},
                             {-h, -h, distance, 0, 0, -1, 0xFFFFFFFFu, 0, 1}};
  VertexFormat format;
  DeviceQuad square = makeDeviceQuad(renderer, corners, format);
  renderer.setFrustum(frustum);
  // With the camera and the object both at identity, a corner's z is its distance ahead of the
  // eye.
  renderer.setCameraMatrix(Matrix());
  renderer.beginScene();
  renderer.clear(3, Color(0, 0, 0, 1), 0, 1.0f);
  // Without culling, the winding of the corners cannot be why the square is missing.
  renderer.setRenderState(RenderStateId::cullMode, RenderStateValue::cullNone);
  renderer.setRenderState(RenderStateId::lighting, 0);
  renderer.setTextureState(0, TextureStateId::colorOp, TextureStateValue::opSelectArg2);
  renderer.setObjectTransform(Matrix(), 0);
  renderer.drawIndexedTriangles(square.vb, square.ib, 0, -1);
  renderer.endScene();
  // One colour byte is enough, as the picture holds only black and white: 0xFF passes the
  // threshold of 0x80, the cleared 0 does not.
  return (readTargetPixel(renderer.getDevice(), -1, -1) & 0xFF) > 0x80;
}

TEST(CameraFrustum, TheFarSceneReachesTheSkyBoxAndTheStandardOneTheViewedObject) {
  auto renderer = startHeadlessRenderer(kSize, thirtyTwoBitFormat());
  ASSERT_NE(renderer, nullptr);
  ASSERT_NE(renderer->getDevice(), nullptr);
  // The rows bracket the planes: the far scene's near plane lies between 0.5 and 300 and its far
  // plane between 5000 and 8000. At 300 the two frustums must disagree.
  const struct {
    Frustum frustum;
    float distance;
    bool drawn;
    const char* what;
  } rows[] = {
      {CameraFrustum::farScene(), 300.0f, true, "a demo scene's content"},
      {CameraFrustum::farScene(), 5000.0f, true, "as far as the sky box's corners"},
      {CameraFrustum::farScene(), 8000.0f, false, "beyond the far plane"},
      {CameraFrustum::farScene(), 0.5f, false, "content must stay a unit away"},
      {CameraFrustum::standard(), 0.01f, true, "an object viewed from its bounds"},
      {CameraFrustum::standard(), 300.0f, false, "the standard frustum ends at 7"},
  };
  // One renderer serves all rows; drawnAt sets its frustum and clears first, so no row sees the
  // square of the one before.
  for (const auto& row : rows) {
    EXPECT_EQ(drawnAt(*renderer, row.frustum, row.distance), row.drawn) << row.what << " at " << row.distance;
  }
}

}  // namespace
