// Draws: pretransformed and transformed vertices, pixel centres, depth,
// culling on the back buffer and on texture targets, index buffers.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "platform/d3d8/D3D8TestSeam.h"

using DrawTest = DeviceTest;

namespace {

struct ColourVertex {
  float x, y, z;
  D3DCOLOR diffuse;
};
constexpr DWORD kColourFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

}  // namespace

TEST_F(DrawTest, PretransformedRectangleCoversExactlyItsPixels) {
  clear(0xFF000000);
  device()->SetRenderState(D3DRS_LIGHTING, FALSE);
  drawRect(10, 20, 30, 25, 0.5f, 0xFFFF8000);
  EXPECT_TRUE(near(pixelAt(10, 20), {255, 128, 0, 255}, 0));
  EXPECT_TRUE(near(pixelAt(29, 24), {255, 128, 0, 255}, 0));
  EXPECT_TRUE(near(pixelAt(9, 20), {0, 0, 0, 255}, 0));
  EXPECT_TRUE(near(pixelAt(30, 20), {0, 0, 0, 255}, 0));
  EXPECT_TRUE(near(pixelAt(10, 19), {0, 0, 0, 255}, 0));
  EXPECT_TRUE(near(pixelAt(10, 25), {0, 0, 0, 255}, 0));
}

TEST_F(DrawTest, VertexColoursAreInterpolatedAndFlatTakesTheFirstVertex) {
  clear(0xFF000000);
  device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  const ScreenVertex v[3] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFF0000}, {63.5f, -0.5f, 0.5f, 1, 0xFF0000FF},
                             {-0.5f, 63.5f, 0.5f, 1, 0xFF0000FF}};
  drawTriangles(kScreenFvf, sizeof(ScreenVertex), v, 3);
  const Pixel corner = pixelAt(0, 0);
  EXPECT_GT(corner.r, 240);
  const Pixel middle = pixelAt(16, 16);
  EXPECT_GT(middle.b, 100);
  EXPECT_GT(middle.r, 60);
  device()->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  drawTriangles(kScreenFvf, sizeof(ScreenVertex), v, 3);
  EXPECT_TRUE(near(pixelAt(16, 16), {255, 0, 0, 255}, 0));
}

// World, view and projection are row-vector matrices applied in that order.
TEST_F(DrawTest, TransformsPlaceGeometryAsDirect3DDoes) {
  clear(0xFF000000);
  device()->SetRenderState(D3DRS_LIGHTING, FALSE);
  device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // A unit quad around the origin, moved right by world and back by view.
  const ColourVertex quad[6] = {{-0.25f, -0.25f, 0, 0xFF00FF00}, {0.25f, 0.25f, 0, 0xFF00FF00},
                                {0.25f, -0.25f, 0, 0xFF00FF00}, {-0.25f, -0.25f, 0, 0xFF00FF00},
                                {-0.25f, 0.25f, 0, 0xFF00FF00}, {0.25f, 0.25f, 0, 0xFF00FF00}};
  const D3DMATRIX world = translationMatrix(0.5f, 0.5f, 0.0f);
  const D3DMATRIX view = translationMatrix(0.0f, 0.0f, 2.0f);
  const D3DMATRIX projection = perspectiveMatrix(static_cast<float>(M_PI) / 2.0f, 1.0f, 1.0f, 10.0f);
  device()->SetTransform(D3DTS_WORLD, &world);
  device()->SetTransform(D3DTS_VIEW, &view);
  device()->SetTransform(D3DTS_PROJECTION, &projection);
  drawTriangles(kColourFvf, sizeof(ColourVertex), quad, 6);
  // The quad spans x, y 0.25..0.75 at distance 2 with a 90 degree view:
  // screen x from 32 + 0.125 * 32 = 36 to 44; +y is up, so rows 20 to 28.
  EXPECT_TRUE(near(pixelAt(40, 24), {0, 255, 0, 255}, 0));
  EXPECT_TRUE(near(pixelAt(34, 24), {0, 0, 0, 255}, 0));
  EXPECT_TRUE(near(pixelAt(40, 30), {0, 0, 0, 255}, 0));
  EXPECT_TRUE(near(pixelAt(40, 18), {0, 0, 0, 255}, 0));
  EXPECT_TRUE(near(pixelAt(24, 40), {0, 0, 0, 255}, 0));
  D3DMATRIX back;
  ASSERT_EQ(device()->GetTransform(D3DTS_WORLD, &back), D3D_OK);
  EXPECT_EQ(std::memcmp(&back, &world, sizeof(back)), 0);
}

struct DepthCase {
  D3DCMPFUNC func;
  float secondZ;
  bool secondDrawn;
};

const DepthCase kDepthFunctionTestCases[] = {DepthCase{D3DCMP_LESSEQUAL, 0.5f, true}, DepthCase{D3DCMP_LESSEQUAL, 0.6f, false},
                                           DepthCase{D3DCMP_LESS, 0.5f, false}, DepthCase{D3DCMP_LESS, 0.4f, true},
                                           DepthCase{D3DCMP_GREATER, 0.6f, true}, DepthCase{D3DCMP_GREATER, 0.4f, false},
                                           DepthCase{D3DCMP_EQUAL, 0.5f, true}, DepthCase{D3DCMP_NEVER, 0.1f, false},
                                           DepthCase{D3DCMP_ALWAYS, 0.9f, true}, DepthCase{D3DCMP_NOTEQUAL, 0.5f, false}};

using DepthFunctionTest = DeviceTest;

TEST_F(DepthFunctionTest, ComparesIncomingDepthWithStoredDepth) {
  for (const DepthCase& c : kDepthFunctionTestCases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - kDepthFunctionTestCases));
    resetTo(D3DFMT_X8R8G8B8);
    clear(0xFF000000, 1.0f);
    drawRect(0, 0, 16, 16, 0.5f, 0xFFFF0000);
    device()->SetRenderState(D3DRS_ZFUNC, c.func);
    drawRect(0, 0, 16, 16, c.secondZ, 0xFF0000FF);
    const Pixel expected = c.secondDrawn ? Pixel{0, 0, 255, 255} : Pixel{255, 0, 0, 255};
    EXPECT_TRUE(near(pixelAt(8, 8), expected, 0));
  }
}


// A later pass over the same geometry (another program, its depth computed
// the same way) passes LESSEQUAL at every pixel, in every depth format: far
// and sloped, as the scenes' multi-pass surfaces are.
TEST_F(DepthFunctionTest, ASecondPassOverTheSameSurfacePassesLessEqualEverywhere) {
  struct V {
    float x, y, z;
    D3DCOLOR c;
  };
  const V quad[6] = {{-300, -200, 300, 0xFFFF0000}, {300, -200, 320, 0xFFFF0000}, {-300, 200, 290, 0xFFFF0000},
                     {300, 200, 310, 0xFFFF0000},   {-300, 200, 290, 0xFFFF0000}, {300, -200, 320, 0xFFFF0000}};
  const D3DMATRIX projection = perspectiveMatrix(2.0f * std::atan(0.45f), 4.0f / 3.0f, 0.25f, 3000.0f);
  for (const D3DFORMAT format : {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32}) {
    SCOPED_TRACE(testing::Message() << "depth format " << format);
    resetTo(D3DFMT_X8R8G8B8, format);
    device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device()->SetTransform(D3DTS_PROJECTION, &projection);
    device()->SetRenderState(D3DRS_LIGHTING, FALSE);
    device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device()->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    drawTriangles(D3DFVF_XYZ | D3DFVF_DIFFUSE, sizeof(V), quad, 6);
    // The second pass: the texture factor's blue, without depth writes.
    device()->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device()->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF0000FF);
    device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device()->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    drawTriangles(D3DFVF_XYZ | D3DFVF_DIFFUSE, sizeof(V), quad, 6);
    int failed = 0;
    for (const uint32_t pixel : readSurface()) failed += (pixel & 0x00FFFFFF) != 0x0000FF;
    EXPECT_EQ(failed, 0) << "pixels the second pass did not reach";
  }
}

TEST_F(DrawTest, DepthWritesFollowZWriteEnable) {
  clear(0xFF000000, 1.0f);
  device()->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  drawRect(0, 0, 16, 16, 0.2f, 0xFFFF0000);
  device()->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  drawRect(0, 0, 16, 16, 0.5f, 0xFF0000FF);  // passes: the first wrote no depth
  EXPECT_TRUE(near(pixelAt(8, 8), {0, 0, 255, 255}, 0));
}

// Viewport depth range: transformed z 0..1 lands in MinZ..MaxZ.
TEST_F(DrawTest, ViewportDepthRangeScalesTransformedDepth) {
  clear(0xFF000000, 1.0f);
  device()->SetRenderState(D3DRS_LIGHTING, FALSE);
  device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  D3DVIEWPORT8 vp{0, 0, 64, 64, 0.0f, 0.5f};
  device()->SetViewport(&vp);
  // Orthographic identity: z = 0.9 stays 0.9, stored as 0.45.
  const ColourVertex tri[3] = {{-1, -1, 0.9f, 0xFFFF0000}, {-1, 1, 0.9f, 0xFFFF0000}, {1, 1, 0.9f, 0xFFFF0000}};
  drawTriangles(kColourFvf, sizeof(ColourVertex), tri, 3);
  vp.MaxZ = 1.0f;
  device()->SetViewport(&vp);
  device()->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
  drawRect(0, 0, 64, 64, 0.46f, 0xFF0000FF);  // behind 0.45: hidden
  EXPECT_TRUE(near(pixelAt(2, 4), {255, 0, 0, 255}, 0));
  drawRect(0, 0, 64, 64, 0.44f, 0xFF0000FF);
  EXPECT_TRUE(near(pixelAt(2, 4), {0, 0, 255, 255}, 0));
}

struct CullCase {
  D3DCULL mode;
  bool clockwise;
  bool drawn;
};

const CullCase kCullCases[] = {{D3DCULL_CCW, true, true}, {D3DCULL_CCW, false, false}, {D3DCULL_CW, true, false},
                                {D3DCULL_CW, false, true},  {D3DCULL_NONE, true, true},  {D3DCULL_NONE, false, true}};

using CullTest = DeviceTest;

// Direct3D culls by the winding seen on the target; on texture targets the
// same as on the back buffer.
TEST_F(CullTest, CullsByOnScreenWinding) {
  for (const bool onTexture : {false, true}) {
    for (const CullCase& c : kCullCases) {
      SCOPED_TRACE(testing::Message() << "mode " << c.mode << " clockwise " << c.clockwise << " texture " << onTexture);
      resetTo(D3DFMT_X8R8G8B8);
      IDirect3DTexture8* target = nullptr;
      IDirect3DSurface8* targetSurface = nullptr;
      IDirect3DSurface8* backBuffer = nullptr;
      IDirect3DSurface8* depth = nullptr;
      device()->GetRenderTarget(&backBuffer);
      device()->GetDepthStencilSurface(&depth);
      if (onTexture) {
        ASSERT_EQ(device()->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target),
                  D3D_OK);
        target->GetSurfaceLevel(0, &targetSurface);
        ASSERT_EQ(device()->SetRenderTarget(targetSurface, nullptr), D3D_OK);
      }
      device()->Clear(0, nullptr, onTexture ? D3DCLEAR_TARGET : D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
      device()->SetRenderState(D3DRS_CULLMODE, c.mode);
      // (0,0), (10,0), (0,10) runs clockwise on screen (y down).
      ScreenVertex v[3] = {{0, 0, 0.5f, 1, 0xFFFFFFFF}, {10, 0, 0.5f, 1, 0xFFFFFFFF}, {0, 10, 0.5f, 1, 0xFFFFFFFF}};
      if (!c.clockwise) std::swap(v[1], v[2]);
      drawTriangles(kScreenFvf, sizeof(ScreenVertex), v, 3);
      const Pixel p = pixelAt(2, 2, targetSurface);
      EXPECT_EQ(p.r > 128, c.drawn);
      if (onTexture) {
        device()->SetRenderTarget(backBuffer, depth);
        targetSurface->Release();
        target->Release();
      }
      backBuffer->Release();
      depth->Release();
    }
  }
}

TEST_F(DrawTest, TransformedTrianglesCullLikePretransformedOnes) {
  clear(0xFF000000);
  device()->SetRenderState(D3DRS_LIGHTING, FALSE);
  // Clockwise as seen with +y up: (-1,1), (1,1), (-1,-1) -- top-left,
  // top-right, bottom-left runs clockwise on screen; kept under CCW.
  const ColourVertex tri[3] = {{-1, 1, 0.5f, 0xFFFFFFFF}, {1, 1, 0.5f, 0xFFFFFFFF}, {-1, -1, 0.5f, 0xFFFFFFFF}};
  drawTriangles(kColourFvf, sizeof(ColourVertex), tri, 3);
  EXPECT_GT(pixelAt(4, 4).r, 128);
  clear(0xFF000000);
  device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  drawTriangles(kColourFvf, sizeof(ColourVertex), tri, 3);
  EXPECT_LT(pixelAt(4, 4).r, 128);
}

TEST_F(DrawTest, IndexedDrawsReadSixteenBitIndicesFromTheStartIndex) {
  clear(0xFF000000);
  const ScreenVertex v[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFF00FF00}, {31.5f, -0.5f, 0.5f, 1, 0xFF00FF00},
                             {-0.5f, 31.5f, 0.5f, 1, 0xFF00FF00}, {31.5f, 31.5f, 0.5f, 1, 0xFF00FF00}};
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(device()->CreateVertexBuffer(sizeof(v), 0, kScreenFvf, D3DPOOL_MANAGED, &vb), D3D_OK);
  ASSERT_EQ(device()->CreateIndexBuffer(12 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  BYTE* data;
  vb->Lock(0, 0, &data, 0);
  std::memcpy(data, v, sizeof(v));
  vb->Unlock();
  // First triangle (upper-left half) is skipped by the start index 3.
  const uint16_t idx[6] = {0, 1, 2, 1, 3, 2};
  ib->Lock(0, 0, &data, 0);
  std::memcpy(data, idx, sizeof(idx));
  ib->Unlock();
  device()->SetStreamSource(0, vb, sizeof(ScreenVertex));
  device()->SetVertexShader(kScreenFvf);
  device()->SetIndices(ib, 0);
  device()->BeginScene();
  EXPECT_EQ(device()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 3, 1), D3D_OK);
  // Indices past the buffer or naming missing vertices are refused.
  EXPECT_EQ(device()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 9, 2), D3DERR_INVALIDCALL);
  device()->EndScene();
  EXPECT_TRUE(near(pixelAt(30, 30), {0, 255, 0, 255}, 0));
  EXPECT_TRUE(near(pixelAt(2, 2), {0, 0, 0, 255}, 0));
  const uint16_t bad[3] = {0, 1, 40};
  ib->Lock(0, 6, &data, 0);
  std::memcpy(data, bad, sizeof(bad));
  ib->Unlock();
  device()->BeginScene();
  EXPECT_EQ(device()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 1), D3DERR_INVALIDCALL);
  device()->EndScene();
  device()->SetStreamSource(0, nullptr, 0);
  device()->SetIndices(nullptr, 0);
  vb->Release();
  ib->Release();
}

TEST_F(DrawTest, LineListsDrawOnePixelLines) {
  clear(0xFF000000);
  const ScreenVertex line[2] = {{2, 10, 0.5f, 1, 0xFFFFFFFF}, {40, 10, 0.5f, 1, 0xFFFFFFFF}};
  drawPrimitives(D3DPT_LINELIST, kScreenFvf, sizeof(ScreenVertex), line, 2, 1);
  EXPECT_TRUE(near(pixelAt(20, 10), {255, 255, 255, 255}, 0));
  EXPECT_TRUE(near(pixelAt(20, 11), {0, 0, 0, 255}, 0));
  EXPECT_TRUE(near(pixelAt(20, 9), {0, 0, 0, 255}, 0));
}

TEST_F(DrawTest, DrawsOutsideASceneOrWithoutAStreamAreRefused) {
  EXPECT_EQ(device()->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
  device()->BeginScene();
  EXPECT_EQ(device()->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(device()->BeginScene(), D3DERR_INVALIDCALL);
  device()->EndScene();
}

TEST_F(DrawTest, SkippedRasterWorkIsCountedButLeavesTheTarget) {
  clear(0xFF0000FF);
  d3d8ResetStatistics();
  d3d8SkipRasterWork(true);
  clear(0xFF00FF00);
  drawRect(0, 0, 64, 64, 0.5f, 0xFFFFFFFF);
  d3d8SkipRasterWork(false);
  EXPECT_EQ(d3d8GetStatistics().clears, 1u);
  EXPECT_EQ(d3d8GetStatistics().drawCalls, 1u);
  EXPECT_TRUE(near(pixelAt(20, 20), {0, 0, 255, 255}, 0));
}

TEST_F(DrawTest, CountersSeeStateCallsAndDraws) {
  d3d8ResetStatistics();
  device()->SetRenderState(D3DRS_ZENABLE, TRUE);
  device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  drawRect(0, 0, 4, 4, 0.5f, 0xFFFFFFFF);
  const D3D8Statistics s = d3d8GetStatistics();
  EXPECT_EQ(s.renderStateCalls, 1u);
  EXPECT_EQ(s.textureStageCalls, 1u);
  EXPECT_EQ(s.drawCalls, 1u);
  EXPECT_EQ(s.primitives, 2u);
  // The same states again reuse the program built for them.
  drawRect(0, 0, 4, 4, 0.5f, 0xFFFFFFFF);
  EXPECT_EQ(d3d8GetStatistics().programsBuilt, s.programsBuilt);
  device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  drawRect(0, 0, 4, 4, 0.5f, 0xFFFFFFFF);
  EXPECT_EQ(d3d8GetStatistics().programsBuilt, s.programsBuilt);
}

TEST_F(DrawTest, WireframeFillDrawsOnlyTheEdges) {
  clear(0xFF000000);
  device()->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
  // Edges through pixel centres: the top edge runs along row 8.
  const ScreenVertex v[3] = {{8, 8, 0.5f, 1, 0xFFFFFFFF}, {40, 8, 0.5f, 1, 0xFFFFFFFF}, {8, 40, 0.5f, 1, 0xFFFFFFFF}};
  drawTriangles(kScreenFvf, sizeof(ScreenVertex), v, 3);
  EXPECT_TRUE(near(pixelAt(16, 16), {0, 0, 0, 255}, 0));        // inside
  EXPECT_TRUE(near(pixelAt(20, 8), {255, 255, 255, 255}, 0));   // on the top edge
  EXPECT_TRUE(near(pixelAt(8, 20), {255, 255, 255, 255}, 0));   // on the left edge
}

TEST_F(DrawTest, PointsTakeTheirSizeFromTheRenderState) {
  clear(0xFF000000);
  device()->SetRenderState(D3DRS_POINTSIZE, floatBits(8.0f));
  const ScreenVertex point[1] = {{20, 20, 0.5f, 1, 0xFFFFFFFF}};
  drawPrimitives(D3DPT_POINTLIST, kScreenFvf, sizeof(ScreenVertex), point, 1, 1);
  // Eight pixels wide around the point's centre.
  EXPECT_TRUE(near(pixelAt(17, 17), {255, 255, 255, 255}, 0));
  EXPECT_TRUE(near(pixelAt(23, 23), {255, 255, 255, 255}, 0));
  EXPECT_TRUE(near(pixelAt(25, 20), {0, 0, 0, 255}, 0));
  EXPECT_TRUE(near(pixelAt(14, 20), {0, 0, 0, 255}, 0));
  // The maximum bounds it.
  clear(0xFF000000);
  device()->SetRenderState(D3DRS_POINTSIZE_MAX, floatBits(2.0f));
  drawPrimitives(D3DPT_POINTLIST, kScreenFvf, sizeof(ScreenVertex), point, 1, 1);
  EXPECT_TRUE(near(pixelAt(17, 17), {0, 0, 0, 255}, 0));
}

// Scaled points: size = viewport height x size x sqrt(1 / (A + B d + C d^2)).
TEST_F(DrawTest, ScaledPointsShrinkWithDistance) {
  clear(0xFF000000);
  device()->SetRenderState(D3DRS_LIGHTING, FALSE);
  device()->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
  device()->SetRenderState(D3DRS_POINTSIZE, floatBits(0.0625f));  // 64 x 0.0625 = 4 pixels at distance 1
  device()->SetRenderState(D3DRS_POINTSCALE_A, floatBits(0.0f));
  device()->SetRenderState(D3DRS_POINTSCALE_C, floatBits(1.0f));
  struct V {
    float x, y, z;
    D3DCOLOR c;
  };
  const V near1[1] = {{0, 0, 1.0f, 0xFFFFFFFF}};
  D3DMATRIX projection = identityMatrix();
  projection._33 = 0.5f;  // keeps z = 1 inside the depth range
  device()->SetTransform(D3DTS_PROJECTION, &projection);
  drawPrimitives(D3DPT_POINTLIST, D3DFVF_XYZ | D3DFVF_DIFFUSE, sizeof(V), near1, 1, 1);
  EXPECT_TRUE(near(pixelAt(31, 31), {255, 255, 255, 255}, 0));
  EXPECT_TRUE(near(pixelAt(33, 33), {255, 255, 255, 255}, 0));
  EXPECT_TRUE(near(pixelAt(35, 32), {0, 0, 0, 255}, 0));
}

TEST_F(DrawTest, PointSpritesSpanTheTextureFromTheTopLeft) {
  clear(0xFF000000);
  IDirect3DTexture8* texture = texelTexture(1, 2, {0xFFFF0000, 0xFF0000FF});  // red top, blue bottom
  ASSERT_NE(texture, nullptr);
  device()->SetTexture(0, texture);
  device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device()->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
  device()->SetRenderState(D3DRS_POINTSIZE, floatBits(16.0f));
  struct V {
    float x, y, z, rhw;
    D3DCOLOR c;
    float u, v;
  };
  const V point[1] = {{32, 32, 0.5f, 1, 0xFFFFFFFF, 0.5f, 0.9f}};
  drawPrimitives(D3DPT_POINTLIST, kScreenTexFvf, sizeof(V), point, 1, 1);
  EXPECT_TRUE(near(pixelAt(32, 26), {255, 0, 0, 255}, 0));
  EXPECT_TRUE(near(pixelAt(32, 38), {0, 0, 255, 255}, 0));
  device()->SetTexture(0, nullptr);
  texture->Release();
}

// Edges on Direct3D's integer coordinates pass exactly through pixel
// centres; its top-left rule owns such a centre to the rectangle when the
// edge is a left or top one, to the neighbour when it is a right or bottom
// one. A corner that float rounding has moved a hair off an integer (here
// 1/64 pixel right and down, as a full-screen quad placed through a far
// camera and its inverse lands) is snapped back onto it. A corner more than
// half a 1/16-pixel step past a centre (x = 10.047 snaps to 10 + 1/16, the
// nearest step) leaves that centre out: a snap that floored would put it
// back on the centre and take the pixel. Each row draws one rectangle into a
// target of its own size and compares every pixel of the target.
struct EdgeCase {
  const char* name;
  UINT width, height;  // of the target
  int left, top, right, bottom;
  enum Kind { pretransformed, transformed, viewportQuad } kind;
  float nudge;  // pixels, right and down
};

constexpr float kRounding = 1.0f / 64.0f;
constexpr float kPastCentre = 0.047f - 1.0f;  // from 11 to 10.047

const EdgeCase kEdgeCases[] = {
    {"PretransformedRange", 64, 64, 10, 5, 20, 15, EdgeCase::pretransformed, 0},
    {"PretransformedWholeTarget", 64, 64, 0, 0, 64, 64, EdgeCase::pretransformed, 0},
    {"TransformedRange", 64, 64, 10, 5, 20, 15, EdgeCase::transformed, 0},
    {"TransformedWholeTarget", 64, 64, 0, 0, 64, 64, EdgeCase::transformed, 0},
    {"TransformedWholeOddTarget", 37, 23, 0, 0, 37, 23, EdgeCase::transformed, 0},
    {"TransformedRangeOfOddTarget", 37, 23, 3, 7, 30, 16, EdgeCase::transformed, 0},
    {"PretransformedRangeOfOddTarget", 37, 23, 3, 7, 30, 16, EdgeCase::pretransformed, 0},
    {"ViewportOfOddTarget", 37, 23, 3, 7, 30, 16, EdgeCase::viewportQuad, 0},
    {"TransformedRangeFarOnAWideTarget", 2048, 1152, 2030, 1140, 2047, 1151, EdgeCase::transformed, 0},
    {"PretransformedRangeFarOnAWideTarget", 2048, 1152, 2030, 1140, 2047, 1151, EdgeCase::pretransformed, 0},
    {"TransformedWholeTargetRoundedOff", 256, 256, 0, 0, 256, 256, EdgeCase::transformed, kRounding},
    {"TransformedRangeRoundedOff", 256, 256, 40, 30, 200, 100, EdgeCase::transformed, kRounding},
    {"PretransformedRangeRoundedOff", 256, 256, 40, 30, 200, 100, EdgeCase::pretransformed, kRounding},
    {"ViewportRoundedOff", 37, 23, 3, 7, 30, 16, EdgeCase::viewportQuad, kRounding},
    {"PretransformedRangeJustPastCentres", 64, 64, 11, 6, 21, 16, EdgeCase::pretransformed, kPastCentre},
    {"TransformedRangeJustPastCentres", 64, 64, 11, 6, 21, 16, EdgeCase::transformed, kPastCentre},
};

void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.name; }

class EdgeRuleTest : public BackBufferKeepingTest, public ::testing::WithParamInterface<EdgeCase> {
 protected:
  // The rectangle as two triangles in the case's own coordinates.
  void drawCase(const EdgeCase& c) {
    constexpr D3DCOLOR white = 0xFFFFFFFF;
    if (c.kind == EdgeCase::pretransformed) {
      // A w of 4 (rhw 0.25) leaves pixel positions as they are.
      const float l = c.left + c.nudge, t = c.top + c.nudge, r = c.right + c.nudge, b = c.bottom + c.nudge;
      const ScreenVertex v[6] = {{l, t, 0.5f, 0.25f, white}, {r, t, 0.5f, 0.25f, white}, {l, b, 0.5f, 0.25f, white},
                                 {r, t, 0.5f, 0.25f, white}, {r, b, 0.5f, 0.25f, white}, {l, b, 0.5f, 0.25f, white}};
      drawTriangles(kScreenFvf, sizeof(ScreenVertex), v, 6);
      return;
    }
    // Clip space of the area drawn (the viewport's, or the whole target's):
    // x -1..1 left to right, y 1..-1 top down.
    float across = static_cast<float>(c.width), down = static_cast<float>(c.height);
    float l = 2.0f * c.left / across - 1, r = 2.0f * c.right / across - 1;
    float t = 1 - 2.0f * c.top / down, b = 1 - 2.0f * c.bottom / down;
    if (c.kind == EdgeCase::viewportQuad) {
      const D3DVIEWPORT8 vp{static_cast<DWORD>(c.left), static_cast<DWORD>(c.top), static_cast<DWORD>(c.right - c.left),
                            static_cast<DWORD>(c.bottom - c.top), 0.0f, 1.0f};
      ASSERT_EQ(device()->SetViewport(&vp), D3D_OK);
      across = static_cast<float>(vp.Width), down = static_cast<float>(vp.Height);
      l = -1, t = 1, r = 1, b = -1;
    }
    const float dx = 2.0f * c.nudge / across, dy = -2.0f * c.nudge / down;
    // A projection of twice the identity: w is 2, the positions stay.
    D3DMATRIX twice = scalingMatrix(2, 2, 2);
    twice._44 = 2;
    device()->SetTransform(D3DTS_PROJECTION, &twice);
    device()->SetRenderState(D3DRS_LIGHTING, FALSE);
    struct V {
      float x, y, z;
      D3DCOLOR c;
    };
    const V v[6] = {{l + dx, t + dy, 0.5f, white}, {r + dx, t + dy, 0.5f, white}, {l + dx, b + dy, 0.5f, white},
                    {r + dx, t + dy, 0.5f, white}, {r + dx, b + dy, 0.5f, white}, {l + dx, b + dy, 0.5f, white}};
    drawTriangles(D3DFVF_XYZ | D3DFVF_DIFFUSE, sizeof(V), v, 6);
  }
};

TEST_P(EdgeRuleTest, ARectangleOnPixelCentresCoversItsLeftAndTopEdgesOnly) {
  const EdgeCase& c = GetParam();
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device()->CreateTexture(c.width, c.height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                    &texture),
            D3D_OK);
  IDirect3DSurface8* target = nullptr;
  texture->GetSurfaceLevel(0, &target);
  ASSERT_EQ(device()->SetRenderTarget(target, nullptr), D3D_OK);
  device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device()->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  ASSERT_EQ(device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0), D3D_OK);
  drawCase(c);
  const std::vector<uint32_t> pixels = readSurface(target);
  int wrong = 0;
  for (int y = 0; y < static_cast<int>(c.height); ++y) {
    for (int x = 0; x < static_cast<int>(c.width); ++x) {
      const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
      const bool lit = (pixels[static_cast<size_t>(y) * c.width + x] & 0xFF) > 128;
      if (lit == inside) continue;
      if (++wrong <= 4) ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << (lit ? "lit" : "left dark");
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels other than the rectangle's";
  target->Release();
  texture->Release();
}

INSTANTIATE_TEST_SUITE_P(EdgesOnPixelCentres, EdgeRuleTest, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase>& c) { return std::string(c.param.name); });
