// Cube textures on the recording device (the device layer does not make cube
// textures yet): the power-of-two rule, each face picture in its Direct3D
// face, and the reflection set-up on the stage.
#include <cmath>

#include "RendererFixture.h"
#include "rendering/CubeTexture.h"

namespace {

// These plain numbers must agree with the renderer's own state ids, or the binding test reads some
// other state.
constexpr int kTexCoordIndex = 8;
constexpr int kTransformFlags = 9;

// Compares with a tolerance because the expected matrices are built from sines, cosines and
// products, which round.
bool sameMatrix(const Matrix& a, const Matrix& b) {
  for (int i = 0; i < 16; ++i) {
    if (std::fabs(a.m[i] - b.m[i]) > 1e-5f) return false;
  }
  return true;
}

class CubeTextureTest : public RendererFixture {};

TEST_F(CubeTextureTest, TheEdgeMustBeAPowerOfTwo) {
  struct Case {
    int edge;
    // 0 needs a check of its own: the usual test n & (n - 1) gives 0 for it, just as for a power
    // of two. Negative edges are refused as well.
    bool accepted;
  } cases[] = {{300, false}, {0, false}, {-4, false}, {1, true}, {256, true}};
  for (const Case& c : cases) {
    // Without a fresh start the message from edge 300 would still be found when edge 1 expects
    // none.
    fresh();
    start();
    log().clear();
    CubeTexture cube(renderer.get());
    cube.create(c.edge, false, TextureFormat());
    EXPECT_EQ(debug.contains("CubeTexture::create - size must be power of two"), !c.accepted) << c.edge;
    EXPECT_EQ(log().count("CreateCubeTexture"), c.accepted ? 1 : 0) << c.edge;
    EXPECT_EQ(cube.getImage(0) != nullptr, c.accepted) << c.edge;
    if (c.accepted) {
      // Index 5 is the last face, so this also shows that the pictures reach to the end of the
      // set.
      EXPECT_EQ(cube.getImage(5)->getWidth(), c.edge);
    }
  }
}

TEST_F(CubeTextureTest, CreateAsksForTheFullChainWhenMipmappedAndReportsAFailure) {
  start();
  CubeTexture cube(renderer.get());
  cube.create(64, true, TextureFormat());
  const std::vector<FakeCall> calls = log().named("CreateCubeTexture");
  ASSERT_EQ(calls.size(), 1u);
  // In Direct3D a level count of 0 asks for the whole chain down to 1 by 1. The fake makes one
  // level whatever is asked, so only the request can be checked.
  EXPECT_EQ(calls[0].args, (std::vector<uint32_t>{64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED}));
  EXPECT_EQ(cube.getEdgeSize(), 64);

  // The fault makes the next creation fail. The cube then has no texture, and finalize has to
  // report that instead of filling one.
  sysInjectFault("CreateCubeTexture");
  CubeTexture refused(renderer.get());
  refused.create(64, false, TextureFormat());
  EXPECT_TRUE(debug.contains("CubeTexture::create - couldn't create"));
  EXPECT_EQ(refused.getD3DTexture(), nullptr);
  refused.finalize();
  EXPECT_TRUE(debug.contains("CubeTexture::finalize - texture not initialized"));
}

TEST_F(CubeTextureTest, EachFacePictureGoesIntoItsDirect3DFace) {
  start();
  CubeTexture cube(renderer.get());
  cube.create(4, false, TextureFormat());
  // Blue runs from 0 to 0.625 in steps of 0.125, so two swapped faces would give different pixels.
  for (int face = 0; face < cubeFaceCount; ++face) cube.getImage(face)->clear(Color(0, 0, face / 8.0f, 1));
  cube.finalize();
  const D3DCUBEMAP_FACES expected[cubeFaceCount] = {D3DCUBEMAP_FACE_NEGATIVE_X, D3DCUBEMAP_FACE_POSITIVE_X,
                                                     D3DCUBEMAP_FACE_NEGATIVE_Y, D3DCUBEMAP_FACE_POSITIVE_Y,
                                                     D3DCUBEMAP_FACE_NEGATIVE_Z, D3DCUBEMAP_FACE_POSITIVE_Z};
  auto* texture = static_cast<IDirect3DCubeTexture8*>(cube.getD3DTexture());
  for (int face = 0; face < cubeFaceCount; ++face) {
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(expected[face], 0, &locked, nullptr, 0), D3D_OK);
    // Pixel 5 is row 1, column 1 of a 4 by 4 face. The same index works on both sides because the
    // fake's pitch is 16 bytes, exactly four pixels.
    EXPECT_EQ(static_cast<const uint32_t*>(locked.pBits)[5], cube.getImage(face)->getPixels()[5]) << face;
    texture->UnlockRect(expected[face], 0);
  }
  // Picture 2, the top, belongs to the negative y face and picture 3, the bottom, to the positive
  // y face.
  EXPECT_STREQ(cubeFace(2).suffix, "_TP");
  EXPECT_STREQ(cubeFace(3).suffix, "_BM");
}

TEST_F(CubeTextureTest, BindingGeneratesReflectionVectorsThroughTheTextureMatrix) {
  start();
  CubeTexture cube(renderer.get());
  cube.create(4, false, TextureFormat());
  cube.finalize();
  Matrix turn;
  turn.setRotationZ(0.4f);
  cube.setTextureMatrix(turn);
  Matrix camera;
  camera.setRotationX(0.3f);
  // The position must not appear in the texture transform later on, because reflection vectors are
  // directions.
  camera.setPosition(1.0f, 2.0f, 3.0f);
  renderer->setCameraMatrix(camera);

  renderer->setTexture(1, &cube);
  EXPECT_EQ(renderer->getTextureState(1, kTexCoordIndex), 3);
  EXPECT_EQ(renderer->getTextureState(1, kTransformFlags), 3);
  // Outside world space the camera plays no part and the stage gets the cube's own matrix alone.
  EXPECT_TRUE(sameMatrix(renderer->getTextureTransform(1), turn));

  cube.setWorldSpace(true);
  EXPECT_EQ(boundTextures[1], nullptr) << "a new setting unbinds";
  renderer->setTexture(1, &cube);
  Matrix rotation;
  rotation.setRotationX(0.3f);
  // In world space the camera's rotation comes first and the cube's matrix second. The order
  // matters, as the two turn about different axes.
  EXPECT_TRUE(sameMatrix(renderer->getTextureTransform(1), rotation * turn));

  renderer->setTexture(1, nullptr);
  EXPECT_EQ(renderer->getTextureState(1, kTexCoordIndex), 0);
  EXPECT_EQ(renderer->getTextureState(1, kTransformFlags), 0);
  // The stage goes back to the identity, so the next texture bound there is not turned by this
  // cube's matrix.
  EXPECT_TRUE(sameMatrix(renderer->getTextureTransform(1), Matrix()));
}

}  // namespace
