// Vertex lighting per light type, material sources, specular; vertex and
// table fog; user clip planes; texture transforms. Geometry sits in camera
// space with identity view and projection: a quad at depth 0.5 facing the
// viewer (normal -z, Direct3D's camera looks along +z).
#include <cmath>
#include <cstring>

#include "DeviceFixture.h"

namespace {

struct LitVertex {
  float x, y, z;
  float nx, ny, nz;
};
constexpr DWORD kLitFvf = D3DFVF_XYZ | D3DFVF_NORMAL;

struct LitColourVertex {
  float x, y, z;
  float nx, ny, nz;
  D3DCOLOR diffuse;
};
constexpr DWORD kLitColourFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;

constexpr float kPi = 3.14159265f;

D3DCOLORVALUE rgba(float r, float g, float b, float a = 1.0f) { return {r, g, b, a}; }

D3DLIGHT8 directional(D3DVECTOR direction) {
  D3DLIGHT8 l{};
  l.Type = D3DLIGHT_DIRECTIONAL;
  l.Diffuse = rgba(1, 1, 1);
  l.Direction = direction;
  return l;
}

D3DLIGHT8 point(D3DVECTOR position, float a0, float a1, float a2, float range) {
  D3DLIGHT8 l{};
  l.Type = D3DLIGHT_POINT;
  l.Diffuse = rgba(1, 1, 1);
  l.Position = position;
  l.Attenuation0 = a0;
  l.Attenuation1 = a1;
  l.Attenuation2 = a2;
  l.Range = range;
  return l;
}

}  // namespace

class LightingTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    clear(0xFF000000);
    device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DMATERIAL8 m{};
    m.Diffuse = rgba(1, 1, 1);
    device()->SetMaterial(&m);
  }

  // A small quad around the screen centre at depth z (pixels 28..35).
  void drawQuad(float z = 0.5f, float half = 0.125f) {
    const LitVertex v[6] = {{-half, -half, z, 0, 0, -1}, {-half, half, z, 0, 0, -1}, {half, half, z, 0, 0, -1},
                            {-half, -half, z, 0, 0, -1}, {half, half, z, 0, 0, -1},  {half, -half, z, 0, 0, -1}};
    drawTriangles(kLitFvf, sizeof(LitVertex), v, 6);
  }

  int centre() { return pixelAt(32, 32).r; }
};

TEST_F(LightingTest, DirectionalLightFollowsTheCosineOfItsAngle) {
  const float angle = kPi / 3;  // 60 degrees off the normal: N.L = 0.5
  const D3DLIGHT8 l = directional({std::sin(angle), 0, std::cos(angle)});
  device()->SetLight(0, &l);
  device()->LightEnable(0, TRUE);
  drawQuad();
  EXPECT_NEAR(centre(), 128, 2);
}

TEST_F(LightingTest, LightsFacingAwayGiveOnlyAmbientAndEmissive) {
  const D3DLIGHT8 l = directional({0, 0, -1});
  device()->SetLight(0, &l);
  device()->LightEnable(0, TRUE);
  D3DMATERIAL8 m{};
  m.Diffuse = rgba(1, 1, 1);
  m.Ambient = rgba(0.5f, 0.5f, 0.5f);
  m.Emissive = rgba(0.0f, 0.25f, 0.0f);
  device()->SetMaterial(&m);
  device()->SetRenderState(D3DRS_AMBIENT, 0xFF808080);  // 0.5 global ambient
  drawQuad();
  EXPECT_TRUE(near(pixelAt(32, 32), {64, 128, 64, -1}, 2));
}

struct PointCase {
  float a0, a1, a2, range;
  int expected;
};

const PointCase kPointLightTestCases[] = {PointCase{1, 0, 0, 100, 255}, PointCase{0, 1, 0, 100, 128},
                                           PointCase{0, 0, 1, 100, 64}, PointCase{1, 1, 0, 100, 85},
                                           PointCase{1, 0, 0, 1.5f, 0}};

using PointLightTest = LightingTest;

// The light sits 2 units in front of the quad.
TEST_F(PointLightTest, AttenuatesWithDistanceAndStopsAtItsRange) {
  for (const PointCase& c : kPointLightTestCases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - kPointLightTestCases));
    LightingTest::SetUp();
    const D3DLIGHT8 l = point({0, 0, -1.5f}, c.a0, c.a1, c.a2, c.range);
    device()->SetLight(3, &l);
    device()->LightEnable(3, TRUE);
    drawQuad();
    EXPECT_NEAR(centre(), c.expected, 3);
  }
}


TEST_F(LightingTest, SpotLightConesAndFalloff) {
  D3DLIGHT8 l = point({0, 0, -1.5f}, 1, 0, 0, 100);
  l.Type = D3DLIGHT_SPOT;
  l.Falloff = 1.0f;
  // Aimed 30 degrees off the quad's centre.
  const float off = kPi / 6;
  l.Direction = {std::sin(off), 0, std::cos(off)};
  struct Cone {
    float theta, phi;
    int expected;
  };
  // Inside the inner cone: full; outside the outer: none; in between the
  // falloff: (cos(30) - cos(phi/2)) / (cos(theta/2) - cos(phi/2)).
  const float between = (std::cos(off) - std::cos(kPi / 3)) / (std::cos(kPi / 12) - std::cos(kPi / 3));
  const Cone cones[3] = {{kPi / 1.5f, kPi / 1.2f, 255}, {kPi / 6, kPi / 4, 0},
                         {kPi / 6, kPi / 1.5f, static_cast<int>(std::lround(between * 255))}};
  for (const Cone& cone : cones) {
    l.Theta = cone.theta;
    l.Phi = cone.phi;
    device()->SetLight(0, &l);
    device()->LightEnable(0, TRUE);
    drawQuad(0.5f, 0.02f);
    EXPECT_NEAR(centre(), cone.expected, 4) << cone.theta << " " << cone.phi;
  }
}

TEST_F(LightingTest, VertexDiffuseIsTheDefaultDiffuseMaterialSource) {
  const D3DLIGHT8 l = directional({0, 0, 1});
  device()->SetLight(0, &l);
  device()->LightEnable(0, TRUE);
  const float h = 0.125f, z = 0.5f;
  const D3DCOLOR c = 0xFF00FF80;
  const LitColourVertex v[6] = {{-h, -h, z, 0, 0, -1, c}, {-h, h, z, 0, 0, -1, c}, {h, h, z, 0, 0, -1, c},
                                {-h, -h, z, 0, 0, -1, c}, {h, h, z, 0, 0, -1, c},  {h, -h, z, 0, 0, -1, c}};
  drawTriangles(kLitColourFvf, sizeof(LitColourVertex), v, 6);
  EXPECT_TRUE(near(pixelAt(32, 32), {0, 255, 128, -1}, 1));
  device()->SetRenderState(D3DRS_COLORVERTEX, FALSE);  // the material's white
  drawTriangles(kLitColourFvf, sizeof(LitColourVertex), v, 6);
  EXPECT_TRUE(near(pixelAt(32, 32), {255, 255, 255, -1}, 1));
}

TEST_F(LightingTest, SpecularHighlightIsAddedWhenEnabled) {
  D3DLIGHT8 l = directional({0, 0, 1});
  l.Diffuse = rgba(0, 0, 0);
  l.Specular = rgba(1, 1, 1);
  device()->SetLight(0, &l);
  device()->LightEnable(0, TRUE);
  D3DMATERIAL8 m{};
  m.Specular = rgba(0.5f, 0.25f, 0.0f);
  m.Power = 8.0f;
  device()->SetMaterial(&m);
  device()->SetRenderState(D3DRS_LOCALVIEWER, FALSE);  // H = normal exactly
  device()->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
  drawQuad();
  EXPECT_TRUE(near(pixelAt(32, 32), {128, 64, 0, -1}, 2));
  device()->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  drawQuad();
  EXPECT_TRUE(near(pixelAt(32, 32), {0, 0, 0, -1}, 1));
}

// Lights are placed in world space and moved by the view of the draw.
TEST_F(LightingTest, LightsAreTransformedByTheCurrentView) {
  const D3DLIGHT8 l = directional({0, 0, -1});  // faces away from the quad
  device()->SetLight(0, &l);
  device()->LightEnable(0, TRUE);
  drawQuad();
  EXPECT_NEAR(centre(), 0, 1);
  // A view turned half way round about y turns the light, not the quad
  // (the world matrix undoes it for the geometry).
  D3DMATRIX turn = identityMatrix();
  turn._11 = -1;
  turn._33 = -1;
  device()->SetTransform(D3DTS_VIEW, &turn);
  device()->SetTransform(D3DTS_WORLD, &turn);
  drawQuad();
  EXPECT_NEAR(centre(), 255, 1);
}

TEST_F(LightingTest, ScaledNormalsAreNormalisedOnlyWhenAsked) {
  const D3DLIGHT8 l = directional({0, 0, 1});
  device()->SetLight(0, &l);
  device()->LightEnable(0, TRUE);
  const D3DMATRIX half = scalingMatrix(0.5f, 0.5f, 0.5f);
  device()->SetTransform(D3DTS_WORLD, &half);
  drawQuad(1.0f, 0.25f);  // world scale halves it back to depth 0.5
  EXPECT_NEAR(centre(), 255, 1);  // the inverse transpose doubles the normal: saturates
  device()->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
  D3DMATRIX twice = scalingMatrix(2, 2, 2);
  device()->SetTransform(D3DTS_WORLD, &twice);
  drawQuad(0.25f, 0.0625f);
  EXPECT_NEAR(centre(), 255, 1);
  device()->SetRenderState(D3DRS_NORMALIZENORMALS, FALSE);
  drawQuad(0.25f, 0.0625f);
  EXPECT_NEAR(centre(), 128, 2);  // the normal shrinks to half its length
}

using FogTest = LightingTest;

struct FogCase {
  D3DFOGMODE vertexMode;
  D3DFOGMODE tableMode;
  bool range;
  float expectedFactor;  // of the object colour at the quad centre
};

const FogCase kFogModeTestCases[] = {FogCase{D3DFOG_LINEAR, D3DFOG_NONE, false, 0.5f},
                      // range: the distance of the strip's vertices, at y = +-0.25
                      FogCase{D3DFOG_LINEAR, D3DFOG_NONE, true,
                              1.0f - std::sqrt(0.35f * 0.35f + 0.25f * 0.25f + 0.25f)},
                      FogCase{D3DFOG_EXP, D3DFOG_NONE, false, std::exp(-0.5f)},
                      FogCase{D3DFOG_EXP2, D3DFOG_NONE, false, std::exp(-0.25f)},
                      FogCase{D3DFOG_NONE, D3DFOG_LINEAR, false, 0.5f},
                      FogCase{D3DFOG_NONE, D3DFOG_NONE, false, 1.0f}};

using FogModeTest = LightingTest;

// White quad at depth 0.5 (x offset 0.35 for range fog), fog colour black.
TEST_F(FogModeTest, FactorFromDepthOrDistance) {
  for (const FogCase& c : kFogModeTestCases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - kFogModeTestCases));
    LightingTest::SetUp();
    device()->SetRenderState(D3DRS_LIGHTING, FALSE);
    device()->SetRenderState(D3DRS_FOGENABLE, TRUE);
    device()->SetRenderState(D3DRS_FOGCOLOR, 0xFF000000);
    device()->SetRenderState(D3DRS_FOGVERTEXMODE, c.vertexMode);
    device()->SetRenderState(D3DRS_FOGTABLEMODE, c.tableMode);
    device()->SetRenderState(D3DRS_RANGEFOGENABLE, c.range);
    device()->SetRenderState(D3DRS_FOGSTART, floatBits(0.0f));
    device()->SetRenderState(D3DRS_FOGEND, floatBits(1.0f));
    struct V {
      float x, y, z;
      D3DCOLOR c;
    };
    // Uniform distance over a thin strip so per-vertex fog is exact.
    const float x0 = 0.34f, x1 = 0.36f, h = 0.25f, z = 0.5f;
    const V v[6] = {{x0, -h, z, 0xFFFFFFFF}, {x0, h, z, 0xFFFFFFFF}, {x1, h, z, 0xFFFFFFFF},
                    {x0, -h, z, 0xFFFFFFFF}, {x1, h, z, 0xFFFFFFFF}, {x1, -h, z, 0xFFFFFFFF}};
    drawTriangles(D3DFVF_XYZ | D3DFVF_DIFFUSE, sizeof(V), v, 6);
    // Pixel column of x = 0.35: (0.35 + 1) * 32 = 43.2.
    EXPECT_NEAR(pixelAt(43, 32).r, static_cast<int>(std::lround(c.expectedFactor * 255)), 4);
  }
}


TEST_F(FogTest, FogMixesTowardsTheFogColourAfterTheStages) {
  device()->SetRenderState(D3DRS_LIGHTING, FALSE);
  device()->SetRenderState(D3DRS_FOGENABLE, TRUE);
  device()->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
  device()->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  device()->SetRenderState(D3DRS_FOGSTART, floatBits(0.25f));
  device()->SetRenderState(D3DRS_FOGEND, floatBits(0.75f));
  struct V {
    float x, y, z;
    D3DCOLOR c;
  };
  const float h = 0.25f, z = 0.5f;
  const V v[6] = {{-h, -h, z, 0xFFFF0000}, {-h, h, z, 0xFFFF0000}, {h, h, z, 0xFFFF0000},
                  {-h, -h, z, 0xFFFF0000}, {h, h, z, 0xFFFF0000},  {h, -h, z, 0xFFFF0000}};
  drawTriangles(D3DFVF_XYZ | D3DFVF_DIFFUSE, sizeof(V), v, 6);
  EXPECT_TRUE(near(pixelAt(32, 32), {128, 0, 128, -1}, 2));
}

TEST_F(FogTest, PretransformedVerticesTakeTheFogFactorFromSpecularAlpha) {
  device()->SetRenderState(D3DRS_FOGENABLE, TRUE);
  device()->SetRenderState(D3DRS_FOGCOLOR, 0xFF000000);
  device()->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  struct V {
    float x, y, z, rhw;
    D3DCOLOR diffuse, specular;
  };
  const V v[3] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0x40000000}, {63.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0x40000000},
                  {-0.5f, 63.5f, 0.5f, 1, 0xFFFFFFFF, 0x40000000}};
  drawTriangles(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR, sizeof(V), v, 3);
  EXPECT_NEAR(pixelAt(8, 8).r, 64, 2);
}

using ClipPlaneTest = LightingTest;

// Planes are given in world space: the world matrix moves the geometry
// across the plane x >= 0.
TEST_F(ClipPlaneTest, ClipsWorldSpaceGeometryBehindThePlane) {
  device()->SetRenderState(D3DRS_LIGHTING, FALSE);
  const float plane[4] = {1, 0, 0, 0};
  ASSERT_EQ(device()->SetClipPlane(0, plane), D3D_OK);
  const D3DMATRIX shift = translationMatrix(0.25f, 0, 0);
  device()->SetTransform(D3DTS_WORLD, &shift);
  device()->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
  drawRect(0, 0, 1, 1, 0.5f, 0xFF000000);  // pretransformed draws are never clipped by planes
  EXPECT_EQ(pixelAt(0, 0).r, 0);
  struct V {
    float x, y, z;
    D3DCOLOR c;
  };
  const float h = 0.5f, z = 0.5f;
  const V v[6] = {{-h, -h, z, 0xFFFFFFFF}, {-h, h, z, 0xFFFFFFFF}, {h, h, z, 0xFFFFFFFF},
                  {-h, -h, z, 0xFFFFFFFF}, {h, h, z, 0xFFFFFFFF},  {h, -h, z, 0xFFFFFFFF}};
  drawTriangles(D3DFVF_XYZ | D3DFVF_DIFFUSE, sizeof(V), v, 6);
  // World x from -0.25 to 0.75: columns 24..55, the part left of 32 clipped.
  EXPECT_EQ(pixelAt(28, 32).r, 0);
  EXPECT_EQ(pixelAt(36, 32).r, 255);
  device()->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
  drawTriangles(D3DFVF_XYZ | D3DFVF_DIFFUSE, sizeof(V), v, 6);
  EXPECT_EQ(pixelAt(28, 32).r, 255);
  float back[4];
  device()->GetClipPlane(0, back);
  EXPECT_EQ(std::memcmp(back, plane, sizeof(back)), 0);
}

using TextureTransformTest = LightingTest;

// A 2-D coordinate (u, v) is transformed as (u, v, 1, 0): the translation of
// a 2-D texture transform sits in the third row.
TEST_F(TextureTransformTest, TwoDimensionalCoordinatesTakeTheThirdRowAsTranslation) {
  IDirect3DTexture8* texture = texelTexture(2, 1, {0xFFFF0000, 0xFF0000FF});
  ASSERT_NE(texture, nullptr);
  device()->SetTexture(0, texture);
  device()->SetRenderState(D3DRS_LIGHTING, FALSE);
  device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  struct V {
    float x, y, z;
    float u, v;
  };
  const float h = 0.5f, z = 0.5f, u = 0.25f;  // the red texel
  const V v[6] = {{-h, -h, z, u, 0}, {-h, h, z, u, 0}, {h, h, z, u, 0}, {-h, -h, z, u, 0}, {h, h, z, u, 0}, {h, -h, z, u, 0}};
  drawTriangles(D3DFVF_XYZ | D3DFVF_TEX1, sizeof(V), v, 6);
  EXPECT_TRUE(near(pixelAt(32, 32), {255, 0, 0, -1}, 0));
  D3DMATRIX shift = identityMatrix();
  shift._31 = 0.5f;  // moves u to the blue texel
  device()->SetTransform(D3DTS_TEXTURE0, &shift);
  device()->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  drawTriangles(D3DFVF_XYZ | D3DFVF_TEX1, sizeof(V), v, 6);
  EXPECT_TRUE(near(pixelAt(32, 32), {0, 0, 255, -1}, 0));
  device()->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  drawTriangles(D3DFVF_XYZ | D3DFVF_TEX1, sizeof(V), v, 6);
  EXPECT_TRUE(near(pixelAt(32, 32), {255, 0, 0, -1}, 0));
  device()->SetTexture(0, nullptr);
  texture->Release();
}

// Generated coordinates are (x, y, z, 1) in camera space before the
// texture transform: the camera-space position picks texels by place.
TEST_F(TextureTransformTest, CameraSpacePositionFeedsTheTransform) {
  IDirect3DTexture8* texture = texelTexture(2, 1, {0xFFFF0000, 0xFF0000FF});
  ASSERT_NE(texture, nullptr);
  device()->SetTexture(0, texture);
  device()->SetRenderState(D3DRS_LIGHTING, FALSE);
  device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device()->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  device()->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
  device()->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  // u = x / 2 + 0.5 from the fourth row's translation.
  D3DMATRIX m{};
  m._11 = 0.5f;
  m._22 = 1.0f;
  m._41 = 0.5f;
  m._44 = 1.0f;
  device()->SetTransform(D3DTS_TEXTURE0, &m);
  struct V {
    float x, y, z;
  };
  const V v[6] = {{-1, -1, 0.5f}, {-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, 1, 0.5f}, {1, -1, 0.5f}};
  drawTriangles(D3DFVF_XYZ, sizeof(V), v, 6);
  EXPECT_TRUE(near(pixelAt(8, 32), {255, 0, 0, -1}, 0));
  EXPECT_TRUE(near(pixelAt(56, 32), {0, 0, 255, -1}, 0));
  device()->SetTexture(0, nullptr);
  texture->Release();
}
