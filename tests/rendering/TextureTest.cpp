// Textures on the real device layer: the mip chain and its pictures, the
// upload seen in drawn pixels for each texture kind, and the stage set-ups
// each kind makes and undoes.
#include <cmath>
#include <cstring>

#include "TextureDeviceFixture.h"
#include "rendering/BumpEnvTexture.h"
#include "rendering/NormalMapTexture.h"
#include "rendering/SphereMapTexture.h"
#include "rendering/Texture.h"
#include "rendering/TextureStages.h"

namespace {

// Stage-state ids in the renderer's numbering.
constexpr int kMinFilter = 5;
// Reads 1 while a sphere-mapped texture is bound to the stage and 0 once it is unbound.
constexpr int kTexCoordIndex = 8;
constexpr int kTransformFlags = 9;
// The tests below expect 3 for a modulated stage, 21 for a bump map the device supports and 23 for
// a normal map.
constexpr int kColorOp = 10;
constexpr int kColorArg1 = 12;
constexpr int kColorArg2 = 13;

// Reads one texel back from the device texture, not from the Image it was uploaded from, so it
// shows what finalize really sent. It assumes four bytes per texel, which holds for A8R8G8B8 and
// V16U16. A failed lock gives 0.
uint32_t lockedPixel(IDirect3DBaseTexture8* texture, UINT level, int x, int y) {
  auto* t = static_cast<IDirect3DTexture8*>(texture);
  D3DLOCKED_RECT locked{};
  uint32_t value = 0;
  if (SUCCEEDED(t->LockRect(level, &locked, nullptr, D3DLOCK_READONLY))) {
    // Rows are stepped by Pitch because the device may pad them beyond width * 4 bytes.
    std::memcpy(&value, static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    t->UnlockRect(level);
  }
  return value;
}

// Asks for level 0 only: the levels of one Direct3D texture share a format.
D3DFORMAT levelFormat(IDirect3DBaseTexture8* texture) {
  D3DSURFACE_DESC desc{};
  static_cast<IDirect3DTexture8*>(texture)->GetLevelDesc(0, &desc);
  return desc.Format;
}

// Compares element by element with an absolute tolerance, since matrices built from sines, cosines
// and products differ in their last bits.
bool sameMatrix(const Matrix& a, const Matrix& b) {
  for (int i = 0; i < 16; ++i) {
    if (std::fabs(a.m[i] - b.m[i]) > 1e-5f) return false;
  }
  return true;
}

class TextureTest : public TextureDeviceTest {
 protected:
  // A finalized texture of the quadrant picture.
  template <class T>
  RefPtr<T> quadrantTexture(int side = 8) {
    RefPtr<T> texture(new T(renderer.get()));
    // The format is taken from the global default at this moment, so a test picks another format
    // by setting defaultTextureFormat before it calls this.
    texture->create(side, side, false, TextureFormat(defaultTextureFormat));
    // Painting has to come before finalize, which copies the pictures to the device texture.
    paintQuadrants(*texture->getImage(0));
    texture->finalize();
    return texture;
  }

  // Each of the four points lies inside one quadrant, away from the seams where filtering could
  // mix colours: red and green on top, blue and white below.
  void expectQuadrants(const char* label) {
    EXPECT_EQ(pixel(16, 16), 0xFF0000u) << label;
    EXPECT_EQ(pixel(48, 16), 0x00FF00u) << label;
    EXPECT_EQ(pixel(16, 48), 0x0000FFu) << label;
    EXPECT_EQ(pixel(48, 48), 0xFFFFFFu) << label;
  }
};

// A full chain halves the longer side down to 1: 256 gives 9 levels, 32 x 8 gives 6 (32, 16, 8, 4,
// 2, 1) and 4 x 1 gives 3.
TEST_F(TextureTest, CreateGivesOneBlankPicturePerDeviceLevel) {
  struct Case {
    int width, height;
    bool mipmapped;
    int levels;
  } cases[] = {{256, 256, true, 9}, {256, 256, false, 1}, {4, 1, true, 3}, {32, 8, true, 6}};
  for (const Case& c : cases) {
    Texture texture(renderer.get());
    texture.create(c.width, c.height, c.mipmapped, TextureFormat());
    // This has to stop the test on a mismatch, because the loop below dereferences one picture per
    // expected level and getImage gives null past the last one.
    ASSERT_EQ(texture.getLevelCount(), c.levels) << c.width << "x" << c.height;
    for (int i = 0; i < c.levels; ++i) {
      // The shorter side stays at 1 once it has been halved away: 4 x 1 at level 1 is 2 x 1, as 1
      // >> 1 would be 0.
      const int w = c.width >> i > 0 ? c.width >> i : 1, h = c.height >> i > 0 ? c.height >> i : 1;
      EXPECT_EQ(texture.getImage(i)->getWidth(), w) << "level " << i;
      EXPECT_EQ(texture.getImage(i)->getHeight(), h) << "level " << i;
      EXPECT_EQ(texture.getImage(i)->getPixels()[0], 0u) << "new levels are defined";
    }
    EXPECT_EQ(texture.getImage(c.levels), nullptr);
    EXPECT_EQ(texture.isMipmapped(), c.mipmapped);
  }
}

// The expected levels are built with halfSize, once for level 1 and again on that result for level
// 2. Averaging the sixteen top pixels in one go could round differently, so the unequal values
// make the route visible.
TEST_F(TextureTest, MipLevelsAreEachMadeFromTheLevelAbove) {
  Texture texture(renderer.get());
  texture.create(4, 4, true, TextureFormat());
  Image& top = *texture.getImage(0);
  const uint32_t values[16] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF010101, 0xFF030507, 0xFFFFFFFF,
                               0xFF7F7F7F, 0xFF000000, 0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC,
                               0xFFDDEEFF, 0xFF0F0F0F, 0xFFF0F0F0, 0xFF123456};
  // The 16 values of four bytes fill the 4 x 4 picture row by row.
  std::memcpy(top.getPixels(), values, sizeof values);
  texture.generateMipLevelsFromTop();
  // halfSize returns a new picture that the caller owns; both are deleted after the comparisons.
  Image* half = top.halfSize();
  Image* quarter = half->halfSize();
  // Pixels 0 and 3 are opposite corners of the 2 x 2 level.
  EXPECT_EQ(texture.getImage(1)->getPixels()[0], half->getPixels()[0]);
  EXPECT_EQ(texture.getImage(1)->getPixels()[3], half->getPixels()[3]);
  EXPECT_EQ(texture.getImage(2)->getPixels()[0], quarter->getPixels()[0]) << "level 2 comes from level 1";
  EXPECT_EQ(std::memcmp(top.getPixels(), values, sizeof values), 0) << "level 0 is not changed";
  delete half;
  delete quarter;

  // 4 x 1 halves to 2 x 0: levels 1 and 2 keep what create left.
  Texture thin(renderer.get());
  thin.create(4, 1, true, TextureFormat());
  // White on top makes a wrongly filled lower level show up, since create leaves those levels at
  // 0.
  thin.getImage(0)->clear(Color(1, 1, 1, 1));
  thin.generateMipLevelsFromTop();
  EXPECT_EQ(thin.getImage(1)->getPixels()[0], 0u);
  EXPECT_EQ(thin.getImage(2)->getPixels()[0], 0u);

  // create is never called here, so there is no level 0 to start from and the call must end with
  // the debug line.
  Texture empty(renderer.get());
  empty.generateMipLevelsFromTop();
  EXPECT_TRUE(debug.contains("Texture::generateMipLevelsFromTop - texture not initialized"));
}

TEST_F(TextureTest, FinalizeStopsAtALevelOfTheWrongSize) {
  Texture texture(renderer.get());
  texture.create(4, 4, true, TextureFormat());
  // Green in every level lets an uploaded level be told from one the upload never reached, which
  // reads 0.
  for (int i = 0; i < 3; ++i) texture.getImage(i)->clear(Color(0, 1, 0, 1));
  // Level 1 of a 4 x 4 chain must be 2 x 2. Levels go up in order from 0, so a 3 x 3 picture here
  // lets level 0 through and keeps level 2 back.
  texture.getImage(1)->create(3, 3);
  texture.finalize();
  EXPECT_TRUE(debug.contains("Texture::finalize - some problem with sizes"));
  EXPECT_EQ(lockedPixel(texture.getD3DTexture(), 0, 0, 0), 0xFF00FF00u) << "level 0 went up";
  EXPECT_EQ(lockedPixel(texture.getD3DTexture(), 2, 0, 0), 0u) << "level 2 did not";
}

// The quadrant colours use channels of 0 or 255 only. Those survive the cut to 5 or 6 bits and
// back unchanged, so one set of exact colours serves the four formats.
TEST_F(TextureTest, APlainTextureDrawsItsPictureInEveryPictureFormat) {
  struct Case {
    const char* label;
    void (*set)(TextureFormat&);
  } cases[] = {
      {"A8R8G8B8", [](TextureFormat&) {}},
      {"X8R8G8B8", [](TextureFormat& f) { f.set32Bit(false); }},
      {"A1R5G5B5", [](TextureFormat& f) { f.set15Bit(true); }},
      {"R5G6B5", [](TextureFormat& f) { f.set16Bit(); }},
  };
  for (const Case& c : cases) {
    // Starting again from a fresh format keeps one case's setting from carrying over into the
    // next.
    defaultTextureFormat = TextureFormat();
    c.set(defaultTextureFormat);
    RefPtr<Texture> texture = quadrantTexture<Texture>();
    renderer->beginScene();
    drawTextured(texture.get());
    renderer->endScene();
    expectQuadrants(c.label);
  }
}

TEST_F(TextureTest, ATextureBoundToAStageIsUnboundWhenItGoesOrChanges) {
  {
    RefPtr<Texture> texture = quadrantTexture<Texture>();
    renderer->setTexture(2, texture.get());
    // Two stages hold the same texture, so a change has to search the bound entries and not stop
    // at the first match.
    renderer->setTexture(5, texture.get());
    ASSERT_EQ(boundTextures[2], texture.get());
    texture->setTextureMatrix(Matrix(Vector(1, 2, 3)));
    EXPECT_EQ(boundTextures[2], nullptr);
    EXPECT_EQ(boundTextures[5], nullptr);
    // The matrix change has just unbound the texture; it is bound again so that its destruction at
    // the end of the block has an entry to clear.
    renderer->setTexture(2, texture.get());
  }
  // A bound entry does not keep its texture alive: the RefPtr above was the last owner, and the
  // entry must not be left pointing at freed memory.
  EXPECT_EQ(boundTextures[2], nullptr) << "destroying a bound texture clears its entry";
}

TEST_F(TextureTest, ASphereMapIsAddressedByTheCameraSpaceNormal) {
  RefPtr<SphereMapTexture> texture = quadrantTexture<SphereMapTexture>();
  // u = 0.5 nx + 0.5, v = 0.5 - 0.5 ny: each normal picks one quadrant.
  struct Case {
    Vector normal;
    uint32_t colour;
  } cases[] = {{Vector(-0.6f, 0.6f, -0.5f), 0xFF0000u},
               {Vector(0.6f, 0.6f, -0.5f), 0x00FF00u},
               {Vector(-0.6f, -0.6f, -0.5f), 0x0000FFu},
               {Vector(0.6f, -0.6f, -0.5f), 0xFFFFFFu}};
  // For the first normal u = 0.5 * -0.6 + 0.5 = 0.2 and v = 0.5 - 0.5 * 0.6 = 0.2, which is top
  // left and red. Turning x to 0.6 moves u to 0.8, the green quadrant.
  for (const Case& c : cases) {
    renderer->beginScene();
    drawTextured(texture.get(), c.normal);
    renderer->endScene();
    EXPECT_EQ(pixel(32, 32), c.colour) << c.normal.getX() << ", " << c.normal.getY();
  }
  // The texture matrix goes before the sphere-map matrix: mirrored in x,
  // the top-left normal shows the top-right quadrant.
  Matrix mirror;
  // A new Matrix is the identity, so this alone flips x: -0.6 becomes 0.6, u becomes 0.8 while v
  // stays 0.2, and the pixel is green.
  mirror.m[0] = -1.0f;
  texture->setTextureMatrix(mirror);
  renderer->beginScene();
  drawTextured(texture.get(), Vector(-0.6f, 0.6f, -0.5f));
  renderer->endScene();
  EXPECT_EQ(pixel(32, 32), 0x00FF00u);
}

TEST_F(TextureTest, ASphereMapSetsAndClearsItsStageAndFollowsTheCameraInWorldSpace) {
  RefPtr<SphereMapTexture> texture = quadrantTexture<SphereMapTexture>();
  Matrix camera;
  camera.setRotationY(0.7f);
  // The position is there to be ignored: if it got into the stage transform, the comparison with
  // the pure rotation below would fail.
  camera.setPosition(5.0f, 6.0f, 7.0f);
  renderer->setCameraMatrix(camera);
  renderer->setTexture(3, texture.get());
  EXPECT_EQ(renderer->getTextureState(3, kTexCoordIndex), 1);
  EXPECT_EQ(renderer->getTextureState(3, kTransformFlags), 2);
  EXPECT_TRUE(sameMatrix(renderer->getTextureTransform(3), sphereMapMatrix())) << "camera ignored";

  texture->setWorldSpace(true);
  // Bound again after the switch, so that the stage transform is worked out with world space on.
  renderer->setTexture(3, texture.get());
  // The same angle as the camera but no position, because a normal is a direction and must turn
  // with the camera without being moved.
  Matrix rotation;
  rotation.setRotationY(0.7f);
  EXPECT_TRUE(sameMatrix(renderer->getTextureTransform(3), rotation * sphereMapMatrix()))
      << "the camera's rotation without its translation";

  // Binding null has to take the coordinate source, the transform flags and the matrix back, or
  // the next texture on this stage would be sphere-mapped too.
  renderer->setTexture(3, nullptr);
  EXPECT_EQ(renderer->getTextureState(3, kTexCoordIndex), 0);
  EXPECT_EQ(renderer->getTextureState(3, kTransformFlags), 0);
  EXPECT_TRUE(sameMatrix(renderer->getTextureTransform(3), Matrix()));
}

// Equal heights have no slope, so each normal is (0, 0, 1). With 0 stored as 0x7F and 1 as 0xFF
// that is 0x7F7FFF. Without the dot product operation finalize writes the lit grey instead.
TEST_F(TextureTest, AFlatHeightMapGivesStraightNormalsLitPerPixelOrOnce) {
  struct Case {
    bool dot3;
    uint32_t texel;
  } cases[] = {{true, 0xFF7F7FFFu}, {false, 0xFF7E7E7Eu}};
  for (const Case& c : cases) {
    d3d8OverrideCaps([&](D3DCAPS8& caps) {
      // Only the unsupported case changes the capabilities; the other relies on the device
      // reporting the operation itself.
      if (!c.dot3) caps.TextureOpCaps &= ~D3DTEXOPCAPS_DOTPRODUCT3;
    });
    // The capabilities are overridden before the start, so the renderer and the texture made from
    // it see the changed set.
    start();
    NormalMapTexture texture(renderer.get());
    texture.create(8, 8, false, false, TextureFormat());
    texture.getImage(0)->clear(Color(0.3f, 0.3f, 0.3f, 1.0f));
    texture.finalize();
    EXPECT_EQ(texture.getImage(0)->getPixels()[0], c.texel) << "dot3 " << c.dot3;
    // Texels 0 and 63 are opposite corners of the 8 x 8 picture, so slopes taken at the border
    // must come out flat as well.
    EXPECT_EQ(texture.getImage(0)->getPixels()[63], c.texel) << "dot3 " << c.dot3;
  }
}

TEST_F(TextureTest, ASphereMappedNormalMapBendsItsNormalsAwayFromTheCentre) {
  NormalMapTexture texture(renderer.get());
  texture.create(8, 8, true, false, TextureFormat());
  texture.getImage(0)->clear(Color(0.3f, 0.3f, 0.3f, 1.0f));
  texture.finalize();
  const uint32_t* normals = texture.getImage(0)->getPixels();
  // Row 4, column 4 is the middle of the 8 x 8 picture; the heights are equal, so any bend in the
  // normals comes from the sphere mapping.
  EXPECT_EQ(normals[4 * 8 + 4], 0xFF7F7FFFu) << "the centre stays straight";
  // At the left edge the normal turns a quarter round towards +x.
  const uint32_t left = normals[4 * 8 + 0];
  // Red holds x, so a normal of (1, 0, 0) reads 0xFF in red and the zero value 0x7F in green and
  // blue.
  EXPECT_GE((left >> 16) & 0xFF, 0xFEu);
  EXPECT_NEAR(int((left >> 8) & 0xFF), 0x7F, 1);
  EXPECT_NEAR(int(left & 0xFF), 0x7F, 1);
}

// The heights are flat, so brightness is the z part of the unit light direction: (0, 0, 5) gives 1
// and white, (1, 0, 0) gives 0 and black.
TEST_F(TextureTest, ANormalMapIsLitByTheLightDirection) {
  NormalMapTexture texture(renderer.get());
  texture.create(8, 8, false, false, TextureFormat());
  texture.getImage(0)->clear(Color(0.5f, 0.5f, 0.5f, 1.0f));
  texture.finalize();
  struct Case {
    Vector light;
    uint32_t colour;
    int tolerance;
  } cases[] = {{Vector(0, 0, 5), 0xFFFFFFu, 3}, {Vector(1, 0, 0), 0x000000u, 3}};
  for (const Case& c : cases) {
    // Set before the draw binds the texture, as the direction reaches the device on binding.
    texture.setLightDirection(c.light);
    renderer->beginScene();
    drawTextured(&texture);
    renderer->endScene();
    const uint32_t got = pixel(32, 32);
    // Blue, green and red are compared one by one, so the tolerance applies to each channel and
    // not to the packed number.
    for (int shift = 0; shift < 24; shift += 8) {
      const int channel = int((got >> shift) & 0xFF), expected = int((c.colour >> shift) & 0xFF);
      EXPECT_NEAR(channel, expected, c.tolerance) << std::hex << got;
    }
  }
}

TEST_F(TextureTest, BindingANormalMapSavesTheStageAndUnbindingRestoresIt) {
  NormalMapTexture texture(renderer.get());
  texture.create(4, 4, true, false, TextureFormat());
  texture.finalize();
  texture.setLightDirection(Vector(0, 3, 0));
  // These three values differ from the ones binding writes (23, 3 and 4), so a restore that did
  // nothing would be noticed.
  renderer->setTextureState(1, kColorOp, 6);
  renderer->setTextureState(1, kColorArg1, 1);
  renderer->setTextureState(1, kColorArg2, 2);
  renderer->setTexture(1, &texture);
  EXPECT_EQ(renderer->getTextureState(1, kColorOp), 23);
  EXPECT_EQ(renderer->getTextureState(1, kColorArg1), 3);
  EXPECT_EQ(renderer->getTextureState(1, kColorArg2), 4);
  // The length 3 is normalised away; 0 is packed as 0x7F and 1 as 0xFF, which gives 7F FF 7F for
  // x, y and z.
  EXPECT_EQ(uint32_t(renderer->getRenderState(RenderStateId::textureFactor)), 0x007FFF7Fu) << "light (0, 1, 0), alpha 0";
  EXPECT_EQ(renderer->getTextureState(1, kTexCoordIndex), 1) << "sphere-mapped";
  renderer->setTexture(1, nullptr);
  EXPECT_EQ(renderer->getTextureState(1, kColorOp), 6);
  EXPECT_EQ(renderer->getTextureState(1, kColorArg1), 1);
  EXPECT_EQ(renderer->getTextureState(1, kColorArg2), 2);
  EXPECT_EQ(renderer->getTextureState(1, kTexCoordIndex), 0);
  EXPECT_TRUE(sameMatrix(renderer->getTextureTransform(1), Matrix()));

  // Bound once more so the new direction has something to undo. The texture factor is written on
  // binding, so a stage left bound would keep the old light.
  renderer->setTexture(1, &texture);
  texture.setLightDirection(Vector(0, 0, 1));
  EXPECT_EQ(boundTextures[1], nullptr) << "a new light direction unbinds";
}

TEST_F(TextureTest, ABumpMapWithoutDeviceSupportIsLitOnceAndModulated) {
  // Clearing the capability bit before start makes the texture choose its fallback: an ordinary
  // colour format, lit once in finalize.
  d3d8OverrideCaps([](D3DCAPS8& caps) { caps.TextureOpCaps &= ~D3DTEXOPCAPS_BUMPENVMAP; });
  start();
  BumpEnvTexture texture(renderer.get());
  texture.create(8, 8, false);
  EXPECT_FALSE(texture.isBumpSupported());
  EXPECT_EQ(levelFormat(texture.getD3DTexture()), D3DFMT_X8R8G8B8);
  texture.getImage(0)->clear(Color(0.2f, 0.2f, 0.2f, 1.0f));
  texture.finalize();
  EXPECT_EQ(texture.getImage(0)->getPixels()[9], 0xFF7F7F7Fu);
  renderer->beginScene();
  drawTextured(&texture);
  // Read before the scene ends, while the stage still has the set-up made for this draw.
  EXPECT_EQ(renderer->getTextureState(0, kColorOp), 3);
  renderer->endScene();
  EXPECT_EQ(pixel(32, 32), 0x7F7F7Fu);
}

TEST_F(TextureTest, ABumpMapWithDeviceSupportHoldsDuDvAndTheBumpMatrix) {
  d3d8OverrideCaps([](D3DCAPS8& caps) { caps.TextureOpCaps |= D3DTEXOPCAPS_BUMPENVMAP; });
  start();
  BumpEnvTexture texture(renderer.get());
  texture.create(8, 8, false);
  ASSERT_TRUE(texture.isBumpSupported());
  EXPECT_EQ(levelFormat(texture.getD3DTexture()), D3DFMT_V16U16);
  // Flat on the left, a ramp rising to the right in the bottom row.
  Image& heights = *texture.getImage(0);
  heights.clear(Color(0.2f, 0.2f, 0.2f, 1.0f));
  // Heights go from 0 to 7/8 in steps of 1/8, in row 7 only; row 3, checked first, is far enough
  // away to stay flat.
  for (int x = 0; x < 8; ++x) heights.setPixel(x, 7, Color(x / 8.0f, x / 8.0f, x / 8.0f, 1.0f));
  texture.finalize();
  EXPECT_EQ(heights.getPixels()[3 * 8 + 3], 0x00800000u);
  const uint32_t ramp = heights.getPixels()[7 * 8 + 3];
  // The low byte is du as a signed number, hence the cast: without it a negative slope would count
  // as a large positive one.
  EXPECT_GT(int8_t(ramp & 0xFF), 0) << "du rises to the right";
  EXPECT_EQ(ramp & 0xFFFF0000u, 0x00800000u);
  // The picture's texel is 0x00800000, yet the device texel is 0: only du and dv are carried over.
  EXPECT_EQ(lockedPixel(texture.getD3DTexture(), 0, 3, 3), 0u) << "V16U16 of a zero du/dv";

  // In a pit (lower than both neighbours) the slope points back up to the
  // left neighbour instead of being the flat difference of the two.
  BumpEnvTexture pit(renderer.get());
  pit.create(8, 8, false);
  pit.getImage(0)->clear(Color(0.8f, 0.8f, 0.8f, 1.0f));
  // Left and right neighbours are both 0.8, so their plain difference would be 0. The rise of 0.6
  // from the pit to its left neighbour must give a strong du instead, above 100 of at most 127.
  pit.getImage(0)->setPixel(4, 4, Color(0.2f, 0.2f, 0.2f, 1.0f));
  pit.finalize();
  EXPECT_GT(int8_t(pit.getImage(0)->getPixels()[4 * 8 + 4] & 0xFF), 100);

  texture.setBumpMatrix(1, 0.25f);
  renderer->setTexture(0, &texture);
  EXPECT_EQ(renderer->getTextureState(0, kColorOp), 21);
  float element = 0.0f;
  const int bits = renderer->getTextureState(0, TextureStateId::bumpMatrix01);
  // The state holds the float's bit pattern in an int, so the bits are copied back; a cast would
  // turn the pattern itself into a number.
  std::memcpy(&element, &bits, sizeof element);
  EXPECT_EQ(element, 0.25f);
  texture.setBumpMatrix(0, 2.0f);
  EXPECT_EQ(boundTextures[0], nullptr) << "a new matrix unbinds";
}

TEST_F(TextureTest, BumpStagesPutTheEnvironmentOnTheNextStage) {
  BumpEnvTexture bump(renderer.get());
  bump.create(4, 4, false);
  bump.finalize();
  RefPtr<Texture> environment = quadrantTexture<Texture>();
  // The bump map goes on the stage given, 1, and the environment on the one after it, 2.
  BumpEnvTexture::setupStages(renderer.get(), 1, &bump, environment.get());
  EXPECT_EQ(boundTextures[1], &bump);
  EXPECT_EQ(boundTextures[2], environment.get());
  EXPECT_EQ(renderer->getTextureState(2, kColorOp), 3);
  EXPECT_EQ(renderer->getTextureState(2, kColorArg1), 3);
  EXPECT_EQ(renderer->getTextureState(2, kColorArg2), 0);
  // Stage 3 is given no texture here, so it serves as the reference for a filter that the set-up
  // leaves alone.
  EXPECT_EQ(renderer->getTextureState(2, kMinFilter), renderer->getTextureState(3, kMinFilter));
  renderer->setTexture(1, nullptr);
  renderer->setTexture(2, nullptr);
}

}  // namespace
