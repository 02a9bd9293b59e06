// The cube texture of one picture on all six faces: a lookup along each
// face's axis meets the picture's centre, one towards a face's corner its
// edge.
#include "effects/OnePictureCubeTexture.h"

#include "rendering/RenderStateIds.h"
#include "support/DrawerFixture.h"

namespace {

class OnePictureCubeTextureTest : public DrawerFixture {
 public:
  // The centre pixel of a full-target quad whose every corner looks the
  // cube up along `direction`.
  uint32_t lookUp(CubeTexture* cube, const Vector& direction) {
    struct Vertex {
      float x, y, z, rhw, u, v, w;
    };
    const float s = static_cast<float>(kSize) - 0.5f;
    const float d[3] = {direction.x, direction.y, direction.z};
    const Vertex corners[4] = {{-0.5f, -0.5f, 0.5f, 1, d[0], d[1], d[2]},
                               {s, -0.5f, 0.5f, 1, d[0], d[1], d[2]},
                               {s, s, 0.5f, 1, d[0], d[1], d[2]},
                               {-0.5f, s, 0.5f, 1, d[0], d[1], d[2]}};
    VertexFormat layout;
    layout.useTransformedPosition(true);
    layout.usePosition(false);
    layout.useNormal(false);
    layout.useDiffuse(false);
    layout.setTexCoordSetCount(1);
    layout.setTexCoordSize(0, 3);
    DeviceQuad quad = makeDeviceQuad(*renderer, corners, layout);
    Frame seen = frame([&] {
      renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullNone);
      renderer->setTexture(0, cube);
      // The quad's own coordinates, not the reflection vector a bound cube
      // asks for.
      renderer->setTextureState(0, TextureStateId::texCoordIndex, TextureStateValue::coordinatesPassThrough);
      renderer->setTextureState(0, TextureStateId::transformFlags, TextureStateValue::transformDisable);
      renderer->drawIndexedTriangles(quad.vb, quad.ib, 0, -1);
      renderer->setTexture(0, nullptr);
    });
    return seen.pixels().at(kSize / 2, kSize / 2);
  }
};

bool near(uint32_t rgb, uint32_t expected) {
  for (int shift = 0; shift <= 16; shift += 8) {
    int d = static_cast<int>((rgb >> shift) & 255) - static_cast<int>((expected >> shift) & 255);
    if (d < -40 || d > 40) return false;
  }
  return true;
}

TEST_F(OnePictureCubeTextureTest, EveryFaceShowsThePicture) {
  // Red with a green square in the middle half.
  paintedPicture("cubePicture", 64, [](Image& image) {
    image.clear(Color(1, 0, 0, 1));
    image.fillRect(16, 16, 32, 32, Color(0, 1, 0, 1));
  });
  RefPtr<CubeTexture> cube = OnePictureCubeTexture::create(renderer.get(), "cubePicture");
  ASSERT_FALSE(cube.isNull());
  EXPECT_EQ(cube->getEdgeSize(), OnePictureCubeTexture::kEdge);
  const Vector axes[6] = {Vector(-1, 0, 0), Vector(1, 0, 0), Vector(0, -1, 0),
                          Vector(0, 1, 0),  Vector(0, 0, -1), Vector(0, 0, 1)};
  for (const Vector& axis : axes) {
    EXPECT_TRUE(near(lookUp(cube.get(), axis), 0x00FF00)) << axis.x << " " << axis.y << " " << axis.z;
    // Towards a corner of the same face: the picture's red border.
    const Vector towardsCorner(axis.x != 0 ? axis.x : 0.8f, axis.y != 0 ? axis.y : 0.8f,
                               axis.z != 0 ? axis.z : 0.8f);
    EXPECT_TRUE(near(lookUp(cube.get(), towardsCorner), 0xFF0000)) << axis.x << " " << axis.y << " " << axis.z;
  }
}

}  // namespace
