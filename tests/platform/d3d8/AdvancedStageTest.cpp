// Dot-3 and bump-map stages, generated coordinates and texture transforms,
// cube textures and cube render targets, depth textures sampled with a
// comparison, and vertex blending. Expected values follow Direct3D 8's
// formulas and addressing rules.
#include <cmath>
#include <cstring>

#include "DeviceFixture.h"

namespace {

// Indexed as row * 2 + column, the numbering that quadrantTexel, quadrantOf and cubeTexel share.
constexpr D3DCOLOR kQuadrant[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};  // TL, TR, BL, BR

// Alpha is fixed at 255 and does not come from the colour, because the expected pixels are those
// of an opaque target.
Pixel pixelOf(D3DCOLOR c) {
  return {static_cast<int>((c >> 16) & 255), static_cast<int>((c >> 8) & 255), static_cast<int>(c & 255), 255};
}

// Works for formats of 32 bits a texel. Rows are stepped in bytes by Pitch, which may be larger
// than size * 4.
void fillTexels(IDirect3DTexture8* texture, UINT size, D3DCOLOR (*texel)(UINT x, UINT y, UINT size)) {
  D3DLOCKED_RECT locked;
  // A failed ASSERT leaves just this helper. The caller carries on, with the failure recorded.
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  for (UINT y = 0; y < size; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * static_cast<UINT>(locked.Pitch));
    for (UINT x = 0; x < size; ++x) row[x] = texel(x, y, size);
  }
  texture->UnlockRect(0);
}

// Integer division turns a texel position into 0 or 1 on each axis. At size 4, texel (3, 2) gives
// row 4 / 4 = 1 and column 6 / 4 = 1, so quadrant 3.
D3DCOLOR quadrantTexel(UINT x, UINT y, UINT size) { return kQuadrant[(y * 2 / size) * 2 + x * 2 / size]; }

// A 2 x 2 texture, one colour per quadrant.
IDirect3DTexture8* quadrantTexture(IDirect3DDevice8* device) {
  // The caller owns the returned texture and has to Release it.
  IDirect3DTexture8* texture = nullptr;
  EXPECT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  fillTexels(texture, 2, quadrantTexel);
  return texture;
}

int quadrantOf(float u, float v) { return (v > 0.5f ? 2 : 0) + (u > 0.5f ? 1 : 0); }

// Full-target quad of pretransformed vertices with one coordinate `tc` of
// `components` floats on every vertex.
struct ScreenCoordVertex {
  float x, y, z, rhw;
  // Room for four components whatever the vertex format says. The FVF decides how many are read,
  // and the stride skips the rest.
  float tc[4];
};

// The same coordinate on all six vertices makes the whole target sample one point, so the centre
// pixel is enough to judge it. Both triangles run clockwise on screen, which Direct3D's default
// culling keeps.
void screenQuad(ScreenCoordVertex out[6], const float tc[4]) {
  const float s = static_cast<float>(kTargetSize);
  const float corners[6][2] = {{0, 0}, {s, 0}, {0, s}, {s, 0}, {s, s}, {0, s}};
  for (int i = 0; i < 6; ++i) {
    out[i] = {corners[i][0], corners[i][1], 0.5f, 1.0f, {tc[0], tc[1], tc[2], tc[3]}};
  }
}

// D3DFVF_TEXCOORDSIZE is needed because a texture set counts as two floats by default. Both
// formats describe the start of ScreenCoordVertex and are drawn with its full size as stride.
constexpr DWORD kScreenCoord4Fvf = D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE4(0);
constexpr DWORD kScreenCoord3Fvf = D3DFVF_XYZRHW | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0);

class AdvancedStageTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // With lighting off, vertices without a colour have white diffuse, which the vertex blending
    // test relies on to see its square.
    device()->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Shows the first argument unmodulated. COLORARG1 is the texture by default, so most tests
    // need no further stage setup to see the texel itself.
    device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  }
  void drawScreenCoords(DWORD fvf, const float tc[4]) {
    ScreenCoordVertex quad[6];
    screenQuad(quad, tc);
    drawTriangles(fvf, sizeof(ScreenCoordVertex), quad, 6);
  }
  // The centre pixel of a quad that looks the bound cube texture up along d.
  Pixel drawCubeDirection(const float d[3]) {
    const float tc[4] = {d[0], d[1], d[2], 0};
    // Clearing for each direction keeps an earlier draw from passing as this one's result.
    clear(0xFF000000);
    drawScreenCoords(kScreenCoord3Fvf, tc);
    return pixelAt(32, 32);
  }
};

// ---------------------------------------------------------------------------
// Dot-3: 4 * sum((a - 0.5)(b - 0.5)) over rgb, saturated, in every channel.

TEST_F(AdvancedStageTest, DotProduct3FollowsItsFormulaInColourAndAlpha) {
  struct Case {
    D3DCOLOR texel, factor;
  };
  // The first pair is near zero in red and green and 4 * 0.5 * 0.5 = 1 in blue, so it gives 255.
  // The fourth multiplies red -0.5 by 0.5, falls to about -1 and saturates to 0. The last gives 12
  // * 0.253 * 0.253 = 0.768, so 196. The factors have alpha 0, which must not show up in the
  // result.
  const Case cases[] = {{0xFF8080FF, 0x008080FF}, {0xFFFF8080, 0x00C08080}, {0xFF80FF80, 0x00FF80FF},
                        {0xFF0080FF, 0x00FF8080}, {0xFFC0C0C0, 0x00C0C0C0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.texel << " . " << c.factor);
    IDirect3DTexture8* texture = nullptr;
    ASSERT_EQ(device()->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    *static_cast<uint32_t*>(locked.pBits) = c.texel;
    texture->UnlockRect(0);
    device()->SetTexture(0, texture);
    device()->SetRenderState(D3DRS_TEXTUREFACTOR, c.factor);
    device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
    device()->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device()->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    // Blend with the destination alpha to see the alpha channel too.
    float sum = 0;
    // Visits blue, green and red at shifts 0, 8 and 16. Alpha at 24 takes no part in the product.
    for (int shift = 0; shift <= 16; shift += 8) {
      sum += ((((c.texel >> shift) & 255) / 255.0f) - 0.5f) * ((((c.factor >> shift) & 255) / 255.0f) - 0.5f);
    }
    const int expected = static_cast<int>(std::lround(std::min(std::max(4 * sum, 0.0f), 1.0f) * 255));
    clear(0xFF000000);
    const float tc[4] = {0.5f, 0.5f, 0, 0};
    drawScreenCoords(D3DFVF_XYZRHW | D3DFVF_TEX1, tc);
    EXPECT_TRUE(near(pixelAt(32, 32), {expected, expected, expected, 255}, 3));
    // The alpha: blend white over black by source alpha.
    device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // The source colour is multiplied by zero and the white already in the target by the source
    // alpha, so the pixel read back is the alpha itself. The texels have alpha 255, so an
    // operation that left alpha alone would show white.
    device()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    device()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCALPHA);
    clear(0xFFFFFFFF);
    drawScreenCoords(D3DFVF_XYZRHW | D3DFVF_TEX1, tc);
    EXPECT_TRUE(near(pixelAt(32, 32), {expected, expected, expected, 255}, 3));
    // The next case's first draw has to be opaque again, or its colour would be multiplied away.
    device()->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // Unbinding drops the device's reference, so the Release that follows gives up the last one.
    device()->SetTexture(0, nullptr);
    texture->Release();
  }
}

// ---------------------------------------------------------------------------
// Bump mapping: stage 0 holds du, dv; stage 1 samples at
// (u + m00 du + m10 dv, v + m01 du + m11 dv).

struct BumpCase {
  const char* name;
  D3DFORMAT format;
  float du, dv;  // about +-0.5, as the format stores them
  float m00, m01, m10, m11;
  float u, v;    // stage 1's own coordinate
  // Selects the operation that also scales stage 1's colour by the bump texel's luminance. Formats
  // without a luminance field leave it false.
  bool luminance;
  bool projected = false;  // stage 1 gets (2u, 2v, 2) and divides first
};

// The texel of `format` for (du, dv) and full luminance.
void writeBumpTexel(D3DFORMAT format, float du, float dv, uint8_t* p) {
  // Signed bytes scale by 127: 0.5 becomes 63.5 and rounds to 64, which reads back as about 0.504.
  // The cast through int8_t gives negative values their two's complement bit pattern.
  auto s8 = [](float f) { return static_cast<uint8_t>(static_cast<int8_t>(std::lround(f * 127))); };
  // Five signed bits scale by 15, and the mask keeps the low five bits of a negative value: -0.5
  // becomes -8 and is stored as 24. 0.5 is stored as 8 and reads back as 8 / 15 = 0.533.
  auto s5 = [](float f) { return static_cast<uint32_t>(std::lround(f * 15)) & 31u; };
  switch (format) {
    case D3DFMT_V8U8: p[0] = s8(du); p[1] = s8(dv); break;
    case D3DFMT_V16U16: {
      const int16_t w[2] = {static_cast<int16_t>(std::lround(du * 32767)), static_cast<int16_t>(std::lround(dv * 32767))};
      std::memcpy(p, w, 4);
      break;
    }
    case D3DFMT_L6V5U5: {
      // du takes bits 0 to 4, dv bits 5 to 9 and the luminance the top six. For du = dv = 0.5 this
      // is 8 + 256 + 64512 = 0xFD08, written low byte first as 08 FD.
      const uint32_t bits = s5(du) | s5(dv) << 5 | 63u << 10;
      p[0] = static_cast<uint8_t>(bits);
      p[1] = static_cast<uint8_t>(bits >> 8);
      break;
    }
    // Byte 2 is the luminance, here at its full 255, so that BUMPENVLSCALE alone sets the
    // brightness.
    case D3DFMT_X8L8V8U8: p[0] = s8(du); p[1] = s8(dv); p[2] = 255; p[3] = 0; break;
    default: p[0] = s8(du); p[1] = s8(dv); p[2] = 0; p[3] = 0; break;  // Q8W8V8U8
  }
}

TEST_F(AdvancedStageTest, BumpEnvironmentMapMovesTheNextStagesCoordinates) {
  // Coordinates and offsets are chosen so that a missing or misrouted offset lands in another
  // quadrant. For dv along v, -0.25 + 0.5 = 0.25 is the upper half, while -0.25 alone wraps to
  // 0.75. In the projected case 0.25 / 2 + 0.5 = 0.625 is right of the middle, while adding before
  // dividing would give 0.375, left of it.
  const BumpCase cases[] = {
      {"V8U8 du along u", D3DFMT_V8U8, 0.5f, 0, 1, 0, 0, 0, 0.25f, 0.25f, false},
      {"V16U16 du along u", D3DFMT_V16U16, 0.5f, 0, 1, 0, 0, 0, 0.25f, 0.25f, false},
      {"V16U16 negative du", D3DFMT_V16U16, -0.5f, 0, 1, 0, 0, 0, 0.75f, 0.25f, false},
      {"V16U16 du along v (m01)", D3DFMT_V16U16, 0.5f, 0, 0, 1, 0, 0, 0.25f, 0.25f, false},
      {"V16U16 dv along u (m10)", D3DFMT_V16U16, 0, 0.5f, 0, 0, 1, 0, 0.25f, 0.25f, false},
      {"V16U16 dv along v (m11)", D3DFMT_V16U16, 0, 0.5f, 0, 0, 0, 1, 0.25f, 0.75f - 1.0f, false},
      {"V16U16 zero matrix", D3DFMT_V16U16, 0.5f, 0.5f, 0, 0, 0, 0, 0.25f, 0.25f, false},
      {"L6V5U5 both", D3DFMT_L6V5U5, 0.5f, 0.5f, 1, 0, 0, 1, 0.25f, 0.25f, false},
      {"X8L8V8U8 both", D3DFMT_X8L8V8U8, 0.5f, 0.5f, 1, 0, 0, 1, 0.25f, 0.25f, false},
      {"Q8W8V8U8 du", D3DFMT_Q8W8V8U8, 0.5f, 0, 1, 0, 0, 0, 0.25f, 0.25f, false},
      {"X8L8V8U8 luminance", D3DFMT_X8L8V8U8, 0.5f, 0, 1, 0, 0, 0, 0.25f, 0.25f, true},
      {"L6V5U5 luminance", D3DFMT_L6V5U5, 0.5f, 0, 1, 0, 0, 0, 0.25f, 0.25f, true},
      {"V16U16 after the projection", D3DFMT_V16U16, 0.5f, 0, 1, 0, 0, 0, 0.125f, 0.25f, false, true},
  };

  IDirect3DTexture8* environment = quadrantTexture(device());
  for (const BumpCase& c : cases) {
    SCOPED_TRACE(c.name);
    IDirect3DTexture8* bump = nullptr;
    ASSERT_EQ(device()->CreateTexture(1, 1, 1, 0, c.format, D3DPOOL_MANAGED, &bump), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(bump->LockRect(0, &locked, nullptr, 0), D3D_OK);
    writeBumpTexel(c.format, c.du, c.dv, static_cast<uint8_t*>(locked.pBits));
    bump->UnlockRect(0);
    device()->SetTexture(0, bump);
    device()->SetTexture(1, environment);
    device()->SetTextureStageState(0, D3DTSS_COLOROP, c.luminance ? D3DTOP_BUMPENVMAPLUMINANCE : D3DTOP_BUMPENVMAP);
    device()->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device()->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device()->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, floatBits(c.m00));
    device()->SetTextureStageState(0, D3DTSS_BUMPENVMAT01, floatBits(c.m01));
    device()->SetTextureStageState(0, D3DTSS_BUMPENVMAT10, floatBits(c.m10));
    device()->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, floatBits(c.m11));
    // Read by the luminance operation alone. Full luminance times 0.5 plus 0 halves the
    // environment's colour.
    device()->SetTextureStageState(0, D3DTSS_BUMPENVLSCALE, floatBits(0.5f));
    device()->SetTextureStageState(0, D3DTSS_BUMPENVLOFFSET, floatBits(0.0f));
    device()->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device()->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    // Stage 1 reads its own coordinate set, because set 0 belongs to the bump texture.
    device()->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    device()->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS,
                                   c.projected ? D3DTTFF_COUNT3 | D3DTTFF_PROJECTED : D3DTTFF_DISABLE);
    // Stage 1 wraps: the dv-along-v case starts above the texture.
    struct V {
      // Set 0 has two floats and set 1 three, as the FVF below declares. q1 is present in all
      // cases but matters just where stage 1 projects.
      float x, y, z, rhw, u0, v0, u1, v1, q1;
    } quad[6];
    const float q = c.projected ? 2.0f : 1.0f;
    const float s = static_cast<float>(kTargetSize);
    const float corners[6][2] = {{0, 0}, {s, 0}, {0, s}, {s, 0}, {s, s}, {0, s}};
    for (int i = 0; i < 6; ++i) quad[i] = {corners[i][0], corners[i][1], 0.5f, 1.0f, 0.5f, 0.5f, c.u * q, c.v * q, q};
    clear(0xFF000000);
    drawTriangles(D3DFVF_XYZRHW | D3DFVF_TEX2 | D3DFVF_TEXCOORDSIZE3(1), sizeof(V), quad, 6);
    // Uses the nominal du and dv, not the rounded ones the format stores. A result of 0.75 against
    // a real 0.783 falls in the same quadrant, so the rounding does not matter.
    float u = c.u + c.m00 * c.du + c.m10 * c.dv, v = c.v + c.m01 * c.du + c.m11 * c.dv;
    // Brings the coordinate into 0 to 1 as wrap addressing does, for negative values too: -0.25
    // becomes 0.75.
    u -= std::floor(u);
    v -= std::floor(v);
    Pixel expected = pixelOf(kQuadrant[quadrantOf(u, v)]);
    if (c.luminance) {
      // Luminance 1 times the scale 0.5.
      expected = {expected.r / 2, expected.g / 2, expected.b / 2, 255};
    }
    EXPECT_TRUE(near(pixelAt(32, 32), expected, 4));
    device()->SetTexture(0, nullptr);
    device()->SetTexture(1, nullptr);
    // Stage 1 has to be off again so that later draws take stage 0's result alone.
    device()->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    bump->Release();
  }
  device()->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  environment->Release();
}

// ---------------------------------------------------------------------------
// Cube textures: six faces of 2 x 2 texels, the colour naming face and
// quadrant. Face selection and (s, t) follow Direct3D's table.

D3DCOLOR cubeTexel(int face, int quadrant) {
  // Red is 40 to 240 by face and green 60 to 240 by quadrant, so labels differ by at least 40
  // where the tests allow 2. Face 5, quadrant 3 is (240, 240, 32). The fixed blue keeps a label
  // apart from the black clear colour.
  return 0xFF000000 | static_cast<D3DCOLOR>(40 * (face + 1)) << 16 | static_cast<D3DCOLOR>(60 * (quadrant + 1)) << 8 |
         0x20;
}

// The face and quadrant a direction addresses.
void cubeAddress(const float d[3], int* face, int* quadrant) {
  // The component of largest size picks the face, and the other two divided by it give coordinates
  // from -1 to 1, moved to 0 to 1 at the end. Direction (1, 0.5, 0.3) takes the positive x face
  // with sc = -0.3 and tc = -0.5, so (0.35, 0.25), quadrant 0. The direction must not be zero, as
  // the size is a divisor.
  const float ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
  float sc, tc, ma;
  // Ties go to x before y and y before z.
  if (ax >= ay && ax >= az) {
    *face = d[0] > 0 ? D3DCUBEMAP_FACE_POSITIVE_X : D3DCUBEMAP_FACE_NEGATIVE_X;
    // The horizontal axis flips between opposite faces, because each is seen from inside the cube.
    sc = d[0] > 0 ? -d[2] : d[2];
    // Texture v grows downwards while y grows upwards, hence the minus sign.
    tc = -d[1];
    ma = ax;
  } else if (ay >= az) {
    *face = d[1] > 0 ? D3DCUBEMAP_FACE_POSITIVE_Y : D3DCUBEMAP_FACE_NEGATIVE_Y;
    sc = d[0];
    tc = d[1] > 0 ? d[2] : -d[2];
    ma = ay;
  } else {
    *face = d[2] > 0 ? D3DCUBEMAP_FACE_POSITIVE_Z : D3DCUBEMAP_FACE_NEGATIVE_Z;
    sc = d[2] > 0 ? d[0] : -d[0];
    tc = -d[1];
    ma = az;
  }
  *quadrant = quadrantOf((sc / ma + 1) / 2, (tc / ma + 1) / 2);
}

IDirect3DCubeTexture8* labelledCube(IDirect3DDevice8* device) {
  // The caller owns the returned cube. A null return means creation failed.
  IDirect3DCubeTexture8* cube = nullptr;
  // Zero levels asks for the full chain, which from size 2 is a 2 x 2 and a 1 x 1 level.
  EXPECT_EQ(device->CreateCubeTexture(2, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube), D3D_OK);
  if (cube == nullptr) return nullptr;
  EXPECT_EQ(cube->GetLevelCount(), 2u);
  for (int face = 0; face < 6; ++face) {
    for (UINT level = 0; level < 2; ++level) {
      D3DLOCKED_RECT locked;
      EXPECT_EQ(cube->LockRect(static_cast<D3DCUBEMAP_FACES>(face), level, &locked, nullptr, 0), D3D_OK);
      const UINT size = 2 >> level;
      for (UINT y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * static_cast<UINT>(locked.Pitch));
        // At level 1 the single texel gets the label of quadrant 0.
        for (UINT x = 0; x < size; ++x) row[x] = cubeTexel(face, static_cast<int>(y * 2 + x));
      }
      cube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), level);
    }
  }
  return cube;
}

// Two directions for each face, which fall in diagonally opposite quadrants. A mirrored axis on a
// face therefore reads a different label.
const float kAxisDirections[12][3] = {
    {1, 0.5f, 0.3f},  {1, -0.5f, -0.3f}, {-1, 0.5f, 0.3f},  {-1, -0.5f, -0.3f}, {0.3f, 1, 0.5f},  {-0.3f, 1, -0.5f},
    {0.3f, -1, 0.5f}, {-0.3f, -1, -0.5f}, {0.5f, 0.3f, 1},  {-0.5f, -0.3f, 1},  {0.5f, 0.3f, -1}, {-0.5f, -0.3f, -1}};

TEST_F(AdvancedStageTest, CubeTextureAddressesFacesAndTexelsAsDirect3D) {
  IDirect3DCubeTexture8* cube = labelledCube(device());
  ASSERT_NE(cube, nullptr);
  ASSERT_EQ(device()->SetTexture(0, cube), D3D_OK);
  for (const auto& d : kAxisDirections) {
    SCOPED_TRACE(testing::Message() << d[0] << ", " << d[1] << ", " << d[2]);
    int face, quadrant;
    cubeAddress(d, &face, &quadrant);
    EXPECT_TRUE(near(drawCubeDirection(d), pixelOf(cubeTexel(face, quadrant)), 2));
  }
  IDirect3DSurface8* surface = nullptr;
  // GetCubeMapSurface hands out a new reference. Level 1 of a cube of size 2 is one texel wide.
  EXPECT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Z, 1, &surface), D3D_OK);
  D3DSURFACE_DESC desc;
  ASSERT_EQ(surface->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Width, 1u);
  surface->Release();
  // Faces are numbered 0 to 5 and this cube has levels 0 and 1, so face 6 and level 2 are the
  // first values out of range.
  EXPECT_EQ(cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(6), 0, &surface), D3DERR_INVALIDCALL);
  EXPECT_EQ(cube->GetCubeMapSurface(D3DCUBEMAP_FACE_POSITIVE_X, 2, &surface), D3DERR_INVALIDCALL);
  device()->SetTexture(0, nullptr);
  cube->Release();
}

// Each face of a cube render target drawn with its own colour and a marked
// top-left quadrant, sharing one depth surface.
TEST_F(AdvancedStageTest, CubeRenderTargetFacesAreDrawnAndSampled) {
  IDirect3DCubeTexture8* cube = nullptr;
  ASSERT_EQ(device()->CreateCubeTexture(16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &cube), D3D_OK);
  IDirect3DSurface8* depth = nullptr;
  ASSERT_EQ(device()->CreateDepthStencilSurface(16, 16, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &depth), D3D_OK);
  IDirect3DSurface8* backBuffer = nullptr;
  IDirect3DSurface8* backDepth = nullptr;
  // Both getters add a reference. The surfaces are kept here so that the back buffer can be put
  // back after the faces, and are released once it is bound again.
  device()->GetRenderTarget(&backBuffer);
  device()->GetDepthStencilSurface(&backDepth);
  for (int face = 0; face < 6; ++face) {
    IDirect3DSurface8* target = nullptr;
    ASSERT_EQ(cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, &target), D3D_OK);
    ASSERT_EQ(device()->SetRenderTarget(target, depth), D3D_OK);
    // The clear gives the whole face the label of quadrant 3, and the 8 x 8 rectangle then covers
    // the top left quarter of the 16 x 16 face with that of quadrant 0.
    clear(cubeTexel(face, 3));
    drawRect(0, 0, 8, 8, 0.5f, cubeTexel(face, 0));
    // The render target binding holds its own reference, so this one can go while the face is
    // still bound.
    target->Release();
  }
  // The cube has to stop being the render target before it is sampled below.
  ASSERT_EQ(device()->SetRenderTarget(backBuffer, backDepth), D3D_OK);
  backBuffer->Release();
  backDepth->Release();
  device()->SetTexture(0, cube);
  for (const auto& d : kAxisDirections) {
    SCOPED_TRACE(testing::Message() << d[0] << ", " << d[1] << ", " << d[2]);
    int face, quadrant;
    cubeAddress(d, &face, &quadrant);
    // Quadrants 1 to 3 all carry the clear's label. Direction (-1, 0.5, 0.3) addresses quadrant 1
    // and so expects the colour of quadrant 3.
    EXPECT_TRUE(near(drawCubeDirection(d), pixelOf(cubeTexel(face, quadrant == 0 ? 0 : 3)), 2));
  }
  device()->SetTexture(0, nullptr);
  depth->Release();
  cube->Release();
}

// ---------------------------------------------------------------------------
// Generated coordinates, in Direct3D's left-handed camera space, sampling
// the labelled cube: a quad at camera depth 0.5 filling the target under an
// identity projection, with one normal.

struct NormalVertex {
  float x, y, z, nx, ny, nz;
};

// Works in place and divides by the length, so the vector must not be zero.
void normalise(float v[3]) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  for (int i = 0; i < 3; ++i) v[i] /= l;
}

// A generated direction looks up the labelled cube, so the colour of one pixel says which face and
// quadrant the device's vector fell in. The test works out the same vector by hand in camera space
// and compares labels, which leaves room for small numeric differences.
TEST_F(AdvancedStageTest, GeneratedCoordinatesComeFromCameraSpace) {
  struct Case {
    const char* name;
    DWORD source;
    float normal[3];  // world space
    bool turnedView;  // camera (x, y, z) = world (z, y, -x)
    // Decides the eye vector for reflections: from the eye to the vertex when true, straight along
    // +z when false.
    bool localViewer;
    int pixelX;       // on row 24: camera position (pixelX / 32 - 1, 0.25, 0.5)
  };
  const Case cases[] = {
      {"normal", D3DTSS_TCI_CAMERASPACENORMAL, {1, 0.1f, 0.2f}, false, true, 40},
      {"normal under a turned view", D3DTSS_TCI_CAMERASPACENORMAL, {1, 0.1f, 0.2f}, true, true, 40},
      {"position centre", D3DTSS_TCI_CAMERASPACEPOSITION, {0, 0, -1}, false, true, 40},
      {"position left edge", D3DTSS_TCI_CAMERASPACEPOSITION, {0, 0, -1}, false, true, 0},
      {"position under a turned view", D3DTSS_TCI_CAMERASPACEPOSITION, {0, 0, -1}, true, true, 0},
      {"reflection facing", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, {0.2f, 0.3f, -1}, false, true, 40},
      {"reflection tilted", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, {-0.7f, 0.3f, -0.7f}, false, true, 40},
      {"reflection local edge", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, {0.2f, 0.3f, -1}, false, true, 0},
      {"reflection distant edge", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, {0.2f, 0.3f, -1}, false, false, 0},
      {"reflection turned view", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, {-0.7f, 0.3f, -0.7f}, true, true, 40},
  };
  IDirect3DCubeTexture8* cube = labelledCube(device());
  ASSERT_NE(cube, nullptr);
  device()->SetTexture(0, cube);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D3DMATRIX view = identityMatrix();
    if (c.turnedView) {
      // Starts from zero, not identity, because the turn leaves no x or z term on the diagonal.
      // Vectors are rows, so _31 feeds world z into camera x and _13 feeds -x into camera z.
      view = D3DMATRIX{};
      view._13 = -1;
      view._22 = 1;
      view._31 = 1;
      view._44 = 1;
    }
    device()->SetTransform(D3DTS_VIEW, &view);
    device()->SetRenderState(D3DRS_LOCALVIEWER, c.localViewer);
    // The TCI flags sit above the set index in this state, so the vertices need no texture
    // coordinates.
    device()->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, c.source);
    float n[3] = {c.normal[0], c.normal[1], c.normal[2]};
    normalise(n);
    // Camera-space corners, given in world space under the turned view.
    const float corners[6][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}, {-1, -1}};
    NormalVertex quad[6];
    for (int i = 0; i < 6; ++i) {
      const float cx = corners[i][0], cy = corners[i][1], cz = 0.5f;
      // Applies the inverse of the turn, so that the view brings the quad back to the same
      // camera-space corners. Camera (cx, cy, cz) is world (-cz, cy, cx), and the normal is passed
      // on in world space as it is.
      quad[i] = c.turnedView ? NormalVertex{-cz, cy, cx, n[0], n[1], n[2]} : NormalVertex{cx, cy, cz, n[0], n[1], n[2]};
    }
    clear(0xFF000000);
    drawTriangles(D3DFVF_XYZ | D3DFVF_NORMAL, sizeof(NormalVertex), quad, 6);
    // The expected direction, in camera space.
    const float nc[3] = {c.turnedView ? n[2] : n[0], n[1], c.turnedView ? -n[0] : n[2]};
    // Pixel 40 is camera x 40 / 32 - 1 = 0.25 and pixel 0 is -1. Row 24 is y 1 - 24 / 32 = 0.25.
    float p[3] = {c.pixelX / 32.0f - 1.0f, 0.25f, 0.5f};
    float expected[3];
    if (c.source == D3DTSS_TCI_CAMERASPACENORMAL) {
      std::memcpy(expected, nc, sizeof(expected));
    } else if (c.source == D3DTSS_TCI_CAMERASPACEPOSITION) {
      std::memcpy(expected, p, sizeof(expected));
    } else {
      // The distant viewer's direction, the same for the whole quad. At the left edge the two
      // reflection cases then part: the local eye vector reflects to the negative x face, this one
      // to the negative z face.
      float e[3] = {0, 0, 1};
      if (c.localViewer) {
        normalise(p);
        std::memcpy(e, p, sizeof(e));
      }
      const float d = e[0] * nc[0] + e[1] * nc[1] + e[2] * nc[2];
      // Mirrors the eye vector at the unit normal, e - 2 (e . n) n. Both inputs have to be in
      // camera space.
      for (int i = 0; i < 3; ++i) expected[i] = e[i] - 2 * d * nc[i];
    }
    int face, quadrant;
    cubeAddress(expected, &face, &quadrant);
    EXPECT_TRUE(near(pixelAt(c.pixelX, 24), pixelOf(cubeTexel(face, quadrant)), 2))
        << "expected face " << face << " quadrant " << quadrant;
  }
  // The view goes back to identity, as untransformed draws that follow would otherwise be turned.
  const D3DMATRIX id = identityMatrix();
  device()->SetTransform(D3DTS_VIEW, &id);
  device()->SetTexture(0, nullptr);
  cube->Release();
}

// ---------------------------------------------------------------------------
// Texture transforms on the quadrant texture: a stored 2-D coordinate goes
// in as (u, v, 1, 0), a 4-D one as it is, a generated one with w = 1;
// COUNTn keeps n results and PROJECTED divides by the last of them.

struct WorldTexVertex {
  float x, y, z;
  float tc[4];
};

TEST_F(AdvancedStageTest, TextureTransformsFollowCountAndProjection) {
  struct Case {
    const char* name;
    // Chooses between a 2-D and a 4-D FVF. The vertex layout stays the same.
    int size;          // stored components of set 0
    float tc[4];
    DWORD flags;
    D3DMATRIX matrix;
    DWORD source;
    int expectedQuadrant;
  };
  D3DMATRIX rowTwo = identityMatrix();
  rowTwo._31 = 0.5f;  // a 2-D coordinate's translation
  D3DMATRIX rowThree = identityMatrix();
  rowThree._41 = 0.5f;  // reaches only coordinates with w = 1
  // Doubles the third component, which is 1 for a 2-D coordinate. Projecting divides by that 2, so
  // 0.75 becomes 0.375 and moves from quadrant 3 to quadrant 0.
  D3DMATRIX deep = identityMatrix();
  deep._33 = 2.0f;
  // Maps camera x and y from -1..1 to 0..1 and flips y. Its offsets sit in the fourth row and take
  // effect because a generated position has w = 1.
  D3DMATRIX positionToTexture = identityMatrix();
  positionToTexture._11 = 0.5f;
  positionToTexture._22 = -0.5f;
  positionToTexture._41 = 0.5f;
  positionToTexture._42 = 0.5f;
  const D3DMATRIX id = identityMatrix();
  // Rows share inputs so that a single setting explains a change: rowTwo moves 0.25 to 0.75 under
  // COUNT2 and does nothing when disabled. COUNT1 keeps u and leaves v at 0, which gives quadrant
  // 1 where both components would give 3.
  const Case cases[] = {
      {"disabled", 2, {0.25f, 0.25f, 0, 0}, D3DTTFF_DISABLE, rowTwo, 0, 0},
      {"count2 row 2 moves 2-D", 2, {0.25f, 0.25f, 0, 0}, D3DTTFF_COUNT2, rowTwo, 0, 1},
      {"count2 row 3 ignores 2-D", 2, {0.25f, 0.25f, 0, 0}, D3DTTFF_COUNT2, rowThree, 0, 0},
      {"count2 row 3 moves 4-D", 4, {0.25f, 0.25f, 0, 1}, D3DTTFF_COUNT2, rowThree, 0, 1},
      {"count1 drops v", 2, {0.75f, 0.75f, 0, 0}, D3DTTFF_COUNT1, id, 0, 1},
      {"count3 unprojected", 2, {0.75f, 0.75f, 0, 0}, D3DTTFF_COUNT3, deep, 0, 3},
      {"count3 projected", 2, {0.75f, 0.75f, 0, 0}, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED, deep, 0, 0},
      {"count4 unprojected", 4, {0.75f, 0.75f, 0, 2}, D3DTTFF_COUNT4, id, 0, 3},
      {"count4 projected", 4, {0.75f, 0.75f, 0, 2}, D3DTTFF_COUNT4 | D3DTTFF_PROJECTED, id, 0, 0},
      {"position count2", 2, {0, 0, 0, 0}, D3DTTFF_COUNT2, positionToTexture, D3DTSS_TCI_CAMERASPACEPOSITION, 2},
  };
  IDirect3DTexture8* texture = quadrantTexture(device());
  device()->SetTexture(0, texture);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device()->SetTransform(D3DTS_TEXTURE0, &c.matrix);
    device()->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, c.flags);
    // Source 0 means the stored coordinate set 0. The position case ignores the stored values.
    device()->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, c.source);
    // A quad over the left half, x -1..0, y -1..1, camera depth 0.5.
    const float corners[6][2] = {{-1, 1}, {0, 1}, {-1, -1}, {0, 1}, {0, -1}, {-1, -1}};
    WorldTexVertex quad[6];
    for (int i = 0; i < 6; ++i) quad[i] = {corners[i][0], corners[i][1], 0.5f, {c.tc[0], c.tc[1], c.tc[2], c.tc[3]}};
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_TEX1 | (c.size == 4 ? D3DFVF_TEXCOORDSIZE4(0) : D3DFVF_TEXCOORDSIZE2(0));
    // Stride 28 keeps the unused components of the 2-D cases skipped.
    clear(0xFF000000);
    drawTriangles(fvf, sizeof(WorldTexVertex), quad, 6);
    // The pixel at the lower left: camera position about (-0.9, -0.9), which
    // the position case maps to u 0.05, v 0.95.
    EXPECT_TRUE(near(pixelAt(3, 60), pixelOf(kQuadrant[c.expectedQuadrant]), 2));
  }
  // Texture matrices persist on the device, so identity is put back after the last case.
  device()->SetTransform(D3DTS_TEXTURE0, &id);
  device()->SetTexture(0, nullptr);
  texture->Release();
}

// ---------------------------------------------------------------------------
// Depth textures: drawn into as a target's depth buffer, then sampled with
// the projected coordinate's depth (in the format's integer units) compared
// against the stored depth: 1 where not farther, else 0.

TEST_F(AdvancedStageTest, DepthTextureComparesOnBothSidesOfTheReference) {
  struct Case {
    D3DFORMAT format;
    float u;          // left half stores 0.25, right half 1.0
    float reference;  // as a fraction of the depth range
    bool lit;
  };
  const Case cases[] = {{D3DFMT_D24S8, 0.25f, 0.2f, true},  {D3DFMT_D24S8, 0.25f, 0.3f, false},
                        {D3DFMT_D24S8, 0.75f, 0.3f, true},  {D3DFMT_D24S8, 0.75f, 0.99f, true},
                        {D3DFMT_D16, 0.25f, 0.2f, true},    {D3DFMT_D16, 0.25f, 0.3f, false},
                        {D3DFMT_D24X8, 0.25f, 0.3f, false}, {D3DFMT_D24X8, 0.75f, 0.3f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " u " << c.u << " ref " << c.reference);
    IDirect3DTexture8* colour = nullptr;
    IDirect3DTexture8* depth = nullptr;
    ASSERT_EQ(device()->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &colour),
              D3D_OK);
    ASSERT_EQ(device()->CreateTexture(64, 64, 1, D3DUSAGE_DEPTHSTENCIL, c.format, D3DPOOL_DEFAULT, &depth), D3D_OK);
    IDirect3DSurface8 *colourSurface = nullptr, *depthSurface = nullptr, *backBuffer = nullptr, *backDepth = nullptr;
    colour->GetSurfaceLevel(0, &colourSurface);
    depth->GetSurfaceLevel(0, &depthSurface);
    device()->GetRenderTarget(&backBuffer);
    device()->GetDepthStencilSurface(&backDepth);
    ASSERT_EQ(device()->SetRenderTarget(colourSurface, depthSurface), D3D_OK);
    // The right half keeps this depth of 1.0. The rectangle drawn next stores 0.25 in the left
    // half.
    device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    drawRect(0, 0, 32, 64, 0.25f, 0xFFFFFFFF);
    // The depth texture must be unbound as a depth buffer before it can be read as a texture.
    ASSERT_EQ(device()->SetRenderTarget(backBuffer, backDepth), D3D_OK);
    ASSERT_EQ(device()->SetTexture(0, depth), D3D_OK);
    device()->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT4 | D3DTTFF_PROJECTED);
    // The largest integers of 16 and 24 bits, the scale in which the reference depth is given.
    // D24S8 and D24X8 both have 24 depth bits.
    const double units = c.format == D3DFMT_D16 ? 65535.0 : 16777215.0;
    const float q = 2.0f;
    // Everything is multiplied by q so that the projection has to divide it out again. For D24S8 a
    // reference of 0.2 arrives as about 3355443 after the division, below the stored 0.25 at about
    // 4194304, so it is lit; 0.3 is beyond it and is not. The product is taken in double to keep
    // the 24-bit value accurate until the final cast.
    const float tc[4] = {c.u * q, 0.5f * q, static_cast<float>(static_cast<double>(c.reference) * units) * q, q};
    clear(0xFF000000, 1.0f);
    drawScreenCoords(kScreenCoord4Fvf, tc);
    const int value = c.lit ? 255 : 0;
    EXPECT_TRUE(near(pixelAt(32, 32), {value, value, value, 255}, 2));
    device()->SetTexture(0, nullptr);
    colourSurface->Release();
    depthSurface->Release();
    backBuffer->Release();
    backDepth->Release();
    colour->Release();
    depth->Release();
  }
  // Three ways to be refused: a depth texture in the managed pool, a depth format without the
  // depth usage, and the depth usage with a colour format. The calls fail, so there is nothing to
  // release.
  IDirect3DTexture8* refused = nullptr;
  EXPECT_EQ(device()->CreateTexture(8, 8, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8, D3DPOOL_MANAGED, &refused),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device()->CreateTexture(8, 8, 1, 0, D3DFMT_D24S8, D3DPOOL_DEFAULT, &refused), D3DERR_INVALIDCALL);
  EXPECT_EQ(device()->CreateTexture(8, 8, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &refused),
            D3DERR_INVALIDCALL);
}

// ---------------------------------------------------------------------------
// Vertex blending: a small square whose blended x translation says which
// matrices and weights were used; normals follow the same matrices.

struct BlendVertex {
  float x, y, z;
  // In the indexed format the first float is the weight and the four index bytes take the place of
  // the second.
  float beta[3];  // weights, or weights then the index bytes
  float nx, ny, nz;
};

TEST_F(AdvancedStageTest, VertexBlendingWeighsTheWorldMatrices) {
  struct Case {
    const char* name;
    DWORD fvf;
    DWORD blend;
    bool indexed;
    // The stored weights. The last matrix in use gets what is left to 1, so n weights blend n + 1
    // matrices.
    float weights[3];
    uint8_t indices[4];
    float expectedX;  // blended translation
  };
  // Translations of world matrices 0-3 and of 7 and 200 (indexed).
  const float shift[4] = {-0.6f, 0.6f, 0.2f, -0.2f};
  const float shift7 = 0.4f, shift200 = -0.4f;
  const DWORD b3 = D3DFVF_XYZB3 | D3DFVF_NORMAL;
  // With LASTBETA_UBYTE4 the last of the two blend values is four index bytes, which leaves one
  // real weight.
  const DWORD b2i = D3DFVF_XYZB2 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL;
  // The 0.9 in the two-weight case must be ignored, since the third matrix gets 1 - 0.5 - 0.25 =
  // 0.25: -0.3 + 0.15 + 0.05 = -0.1. Indexed, byte 0 picks matrix 200 for the stored weight and
  // byte 1 picks matrix 7 for the rest, so 0.25 * -0.4 + 0.75 * 0.4 = 0.2.
  const Case cases[] = {
      {"disabled", b3, D3DVBF_DISABLE, false, {0.5f, 0.5f, 0}, {}, shift[0]},
      {"zero weights", b3, D3DVBF_0WEIGHTS, false, {0.5f, 0.5f, 0}, {}, shift[0]},
      {"one weight", b3, D3DVBF_1WEIGHTS, false, {0.25f, 0.5f, 0}, {}, 0.25f * shift[0] + 0.75f * shift[1]},
      {"two weights", b3, D3DVBF_2WEIGHTS, false, {0.5f, 0.25f, 0.9f},
       {}, 0.5f * shift[0] + 0.25f * shift[1] + 0.25f * shift[2]},
      {"three weights", b3, D3DVBF_3WEIGHTS, false, {0.1f, 0.2f, 0.3f},
       {}, 0.1f * shift[0] + 0.2f * shift[1] + 0.3f * shift[2] + 0.4f * shift[3]},
      {"indexed one weight", b2i, D3DVBF_1WEIGHTS, true, {0.25f, 0, 0}, {200, 7, 0, 0},
       0.25f * shift200 + 0.75f * shift7},
      {"indices ignored when off", b2i, D3DVBF_1WEIGHTS, false, {0.25f, 0, 0}, {200, 7, 0, 0},
       0.25f * shift[0] + 0.75f * shift[1]},
  };
  for (int i = 0; i < 4; ++i) {
    const D3DMATRIX m = translationMatrix(shift[i], 0, 0);
    device()->SetTransform(D3DTS_WORLDMATRIX(i), &m);
  }
  const D3DMATRIX m7 = translationMatrix(shift7, 0, 0), m200 = translationMatrix(shift200, 0, 0);
  device()->SetTransform(D3DTS_WORLDMATRIX(7), &m7);
  device()->SetTransform(D3DTS_WORLDMATRIX(200), &m200);
  device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // The vertices have no colour and lighting is off, so diffuse is white and the square stands out
  // on black.
  device()->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device()->SetRenderState(D3DRS_VERTEXBLEND, c.blend);
    device()->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, c.indexed);
    BlendVertex v{0, 0, 0.5f, {c.weights[0], c.weights[1], c.weights[2]}, 0, 0, -1};
    // Copies the bytes unconverted, because the device reads this float's four bytes as indices.
    if (c.fvf == b2i) std::memcpy(&v.beta[1], c.indices, 4);
    const float corners[6][2] = {{-0.05f, 0.05f}, {0.05f, 0.05f}, {-0.05f, -0.05f},
                                 {0.05f, 0.05f},  {0.05f, -0.05f}, {-0.05f, -0.05f}};
    BlendVertex quad[6];
    for (int i = 0; i < 6; ++i) {
      quad[i] = v;
      quad[i].x = corners[i][0];
      quad[i].y = corners[i][1];
    }
    // The indexed vertex lacks the third blend value, so it is 32 bytes long instead of 36. The
    // buffer below is sized for the longer one.
    const UINT stride = c.fvf == b3 ? sizeof(BlendVertex) : sizeof(BlendVertex) - 4;
    // Pack the indexed layout: x y z, weight, indices, normal.
    uint8_t packed[6 * sizeof(BlendVertex)];
    for (int i = 0; i < 6; ++i) {
      uint8_t* p = packed + i * stride;
      // Takes the position and either three weights (24 bytes) or one weight and the indices (20
      // bytes). The normal has to follow directly, because the FVF leaves no gap for the unused
      // value.
      std::memcpy(p, &quad[i], 12 + (c.fvf == b3 ? 12 : 8));
      std::memcpy(p + (c.fvf == b3 ? 24 : 20), &quad[i].nx, 12);
    }
    clear(0xFF000000);
    drawTriangles(c.fvf, stride, packed, 6);
    // Maps -1..1 onto the 64 pixels of the row: 0.3 gives 1.3 * 32 = 41.6, so pixel 42.
    const int x = static_cast<int>(std::lround((c.expectedX + 1) * 32));
    EXPECT_TRUE(near(pixelAt(x, 32), {255, 255, 255, 255}, 2)) << "at x " << x;
    // Nowhere else along the row.
    const int away = x < 32 ? x + 10 : x - 10;
    EXPECT_TRUE(near(pixelAt(away, 32), {0, 0, 0, 255}, 2));
  }
  device()->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
  device()->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
  // Matrix 0 is the ordinary world matrix, so a translation left there would shift later draws
  // that do not blend.
  for (int i = 0; i < 4; ++i) {
    const D3DMATRIX id = identityMatrix();
    device()->SetTransform(D3DTS_WORLDMATRIX(i), &id);
  }
}

// Normals go through the blended matrices: matrix 1 turns the square half
// a turn about z, which turns its +x normal away from the light.
TEST_F(AdvancedStageTest, VertexBlendingTurnsNormals) {
  D3DMATRIX turned{};
  turned._11 = -1;
  turned._22 = -1;
  turned._33 = 1;
  turned._44 = 1;
  const D3DMATRIX id = identityMatrix();
  device()->SetTransform(D3DTS_WORLDMATRIX(0), &id);
  device()->SetTransform(D3DTS_WORLDMATRIX(1), &turned);
  device()->SetRenderState(D3DRS_LIGHTING, TRUE);
  // The zeroed material and light have no ambient, specular or emissive part, so brightness comes
  // from the diffuse term alone.
  D3DMATERIAL8 material{};
  material.Diffuse = {1, 1, 1, 1};
  device()->SetMaterial(&material);
  D3DLIGHT8 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 1};
  light.Direction = {-1, 0, 0};  // shines towards -x: lights +x normals
  device()->SetLight(0, &light);
  device()->LightEnable(0, TRUE);
  device()->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_1WEIGHTS);
  // Weight 1 uses matrix 0 alone and keeps the normal at +x, facing the light: 255. Weight 0
  // leaves the whole 1 to matrix 1, which turns the normal to -x: 0. The square is symmetric about
  // z, so it covers the same pixels both times and just its lighting changes.
  for (float weight : {1.0f, 0.0f}) {
    SCOPED_TRACE(testing::Message() << "weight of matrix 0: " << weight);
    struct V {
      float x, y, z, w, nx, ny, nz;
    } quad[6];
    const float corners[6][2] = {{-0.9f, 0.9f}, {0.9f, 0.9f}, {-0.9f, -0.9f}, {0.9f, 0.9f}, {0.9f, -0.9f}, {-0.9f, -0.9f}};
    for (int i = 0; i < 6; ++i) quad[i] = {corners[i][0], corners[i][1], 0.5f, weight, 1, 0, 0};
    device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    clear(0xFF000000);
    drawTriangles(D3DFVF_XYZB1 | D3DFVF_NORMAL, sizeof(V), quad, 6);
    const int value = weight > 0.5f ? 255 : 0;
    EXPECT_TRUE(near(pixelAt(32, 32), {value, value, value, 255}, 2));
  }
  // Blending goes off before matrix 1 is put back, so that later draws use matrix 0 alone.
  device()->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
  device()->SetTransform(D3DTS_WORLDMATRIX(1), &id);
}

}  // namespace
