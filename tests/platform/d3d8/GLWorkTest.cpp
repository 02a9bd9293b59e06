// What the layer asks of GL: only what changed per draw, the frame's figures
// through the test seam, pooled buffer storage, DISCARD locks, the largest
// index of an index buffer, and texture uploads of the locked rectangle.
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DeviceFixture.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "platform/d3d8/DriverPacing.h"
#include "platform/d3d8/FixedFunctionProgram.h"
#include "platform/sys/LayerErrors.h"
#include "support/StopLooks.h"

namespace {

// A pretransformed rectangle over pixels 0-31, as two triangles of six
// vertices in one colour.
void rectangleVertices(ScreenVertex (&v)[6], D3DCOLOR colour) {
  const ScreenVertex corners[6] = {{-0.5f, -0.5f, 0.5f, 1, colour}, {31.5f, -0.5f, 0.5f, 1, colour},
                                   {-0.5f, 31.5f, 0.5f, 1, colour}, {31.5f, -0.5f, 0.5f, 1, colour},
                                   {31.5f, 31.5f, 0.5f, 1, colour}, {-0.5f, 31.5f, 0.5f, 1, colour}};
  std::memcpy(v, corners, sizeof corners);
}

IDirect3DVertexBuffer8* filledBuffer(IDirect3DDevice8* device, const void* bytes, UINT size, DWORD usage) {
  IDirect3DVertexBuffer8* vb = nullptr;
  const D3DPOOL pool = (usage & D3DUSAGE_DYNAMIC) ? D3DPOOL_SYSTEMMEM : D3DPOOL_MANAGED;
  EXPECT_EQ(device->CreateVertexBuffer(size, usage, kScreenFvf, pool, &vb), D3D_OK);
  if (vb == nullptr) return nullptr;
  BYTE* data = nullptr;
  vb->Lock(0, 0, &data, 0);
  std::memcpy(data, bytes, size);
  vb->Unlock();
  return vb;
}

// Colour operations and alpha tests, each pair a program of its own.
const DWORD kOperations[] = {D3DTOP_SELECTARG2, D3DTOP_MODULATE,  D3DTOP_MODULATE2X, D3DTOP_MODULATE4X,
                             D3DTOP_ADD,        D3DTOP_ADDSIGNED, D3DTOP_SUBTRACT,   D3DTOP_ADDSMOOTH,
                             D3DTOP_SELECTARG1, D3DTOP_ADDSIGNED2X};
const DWORD kAlphaFunctions[] = {D3DCMP_ALWAYS, D3DCMP_GREATEREQUAL, D3DCMP_GREATER, D3DCMP_NOTEQUAL,
                                 D3DCMP_EQUAL,  D3DCMP_LESSEQUAL,    D3DCMP_LESS,    D3DCMP_NEVER};

// The states around the programs of kOperations and kAlphaFunctions: stage
// 0 combines the diffuse colour and the texture factor, the alpha test on.
void programsSetUp(IDirect3DDevice8* device) {
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHAREF, 0);
  device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFF0000);
  device->SetTexture(0, nullptr);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
}

uint64_t glCallsOf(const std::function<void()>& work) {
  const uint64_t before = d3d8GetStatistics().glCalls;
  work();
  return d3d8GetStatistics().glCalls - before;
}

}  // namespace

using GLWorkTest = DeviceTest;

TEST_F(GLWorkTest, ARepeatedDrawMakesOnlyItsDrawCallAndAToggleOnlyItsSwitch) {
  ScreenVertex v[6];
  rectangleVertices(v, 0xFF204080);
  IDirect3DVertexBuffer8* vb = filledBuffer(device(), v, sizeof v, 0);
  ASSERT_NE(vb, nullptr);
  device()->SetStreamSource(0, vb, sizeof(ScreenVertex));
  device()->SetVertexShader(kScreenFvf);
  device()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device()->BeginScene();
  auto draw = [&] { EXPECT_EQ(device()->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK); };
  draw();
  device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  draw();
  device()->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  draw();
  EXPECT_EQ(glCallsOf(draw), 1u) << "nothing changed";
  EXPECT_EQ(glCallsOf([&] {
              device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
              draw();
            }),
            2u)
      << "blending on again: the factors are what GL has";
  EXPECT_EQ(glCallsOf([&] {
              device()->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
              device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
              draw();
            }),
            1u)
      << "a state set back before the draw";
  device()->EndScene();
  device()->SetStreamSource(0, nullptr, 0);
  vb->Release();
}

// A frame of very many draws is a long step a stop signal can end: the
// draws look at the stop request every drawsPerStopLook draws, and every
// primitivesPerFence primitives handed to the driver close a batch by a
// fence, the one before it waited for in short waits that look too.
TEST_F(GLWorkTest, DrawsLookAtTheStopRequestAndCloseBatchesOfPrimitives) {
  const UINT triangles = 4096;
  // All corners on one point: nothing for the driver to fill.
  std::vector<ScreenVertex> v(3 * triangles, ScreenVertex{8, 8, 0.5f, 1, 0xFFFFFFFF});
  IDirect3DVertexBuffer8* vb =
      filledBuffer(device(), v.data(), static_cast<UINT>(v.size() * sizeof(ScreenVertex)), 0);
  ASSERT_NE(vb, nullptr);
  device()->SetStreamSource(0, vb, sizeof(ScreenVertex));
  device()->SetVertexShader(kScreenFvf);
  device()->BeginScene();
  const long looksWanted = 10;
  long draws = 0;
  {
    StopLooks looks([&draws] { return draws; });
    for (; draws < looksWanted * DriverPacing::drawsPerStopLook; ++draws) {
      device()->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
    }
    EXPECT_EQ(looks.count(), looksWanted);
    EXPECT_LE(looks.widestGap(draws), DriverPacing::drawsPerStopLook);
  }
  d3d8ResetStatistics();
  const uint64_t batches = 3;
  for (uint64_t drawn = 0; drawn < batches * DriverPacing::primitivesPerFence; drawn += triangles) {
    device()->DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
  }
  EXPECT_EQ(d3d8GetStatistics().driverFences, batches);
  device()->EndScene();
  device()->SetStreamSource(0, nullptr, 0);
  vb->Release();
}

TEST_F(GLWorkTest, TheFrameFiguresCoverOnePresentToTheNext) {
  ScreenVertex v[6];
  rectangleVertices(v, 0xFF204080);
  IDirect3DVertexBuffer8* vb = filledBuffer(device(), v, sizeof v, 0);
  ASSERT_NE(vb, nullptr);
  device()->SetStreamSource(0, vb, sizeof(ScreenVertex));
  device()->SetVertexShader(kScreenFvf);
  auto frame = [&](int draws) {
    device()->BeginScene();
    for (int i = 0; i < draws; ++i) device()->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    device()->EndScene();
    ASSERT_EQ(device()->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  };
  frame(1);
  frame(3);
  const D3D8Statistics last = d3d8FrameStatistics();
  EXPECT_EQ(last.drawCalls, 3u);
  EXPECT_EQ(last.presents, 1u);
  EXPECT_EQ(last.programsBuilt, 0u);
  EXPECT_EQ(last.bytesUploaded, 0u);
  EXPECT_GE(last.glCalls, 3u);
  // A frame that rewrites its vertices uploads them.
  BYTE* data = nullptr;
  vb->Lock(0, 0, &data, 0);
  vb->Unlock();
  frame(1);
  EXPECT_EQ(d3d8FrameStatistics().bytesUploaded, sizeof v);
  device()->SetStreamSource(0, nullptr, 0);
  vb->Release();
}

TEST_F(GLWorkTest, ABufferOnTheStoreOfAReleasedOneStartsZeroed) {
  for (DWORD usage : {DWORD{0}, DWORD{D3DUSAGE_DYNAMIC}}) {
    SCOPED_TRACE(usage);
    const std::vector<uint8_t> filler(6 * sizeof(ScreenVertex), 0xAB);
    IDirect3DVertexBuffer8* first = filledBuffer(device(), filler.data(), static_cast<UINT>(filler.size()), usage);
    ASSERT_NE(first, nullptr);
    first->Release();
    ScreenVertex v[6];
    rectangleVertices(v, 0xFF00FF00);
    IDirect3DVertexBuffer8* second = nullptr;
    const D3DPOOL pool = usage ? D3DPOOL_SYSTEMMEM : D3DPOOL_MANAGED;
    ASSERT_EQ(device()->CreateVertexBuffer(sizeof v, usage, kScreenFvf, pool, &second), D3D_OK);
    BYTE* data = nullptr;
    ASSERT_EQ(second->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(std::vector<uint8_t>(data, data + sizeof v), std::vector<uint8_t>(sizeof v, 0));
    second->Unlock();
    // Only the first triangle is written: the second stays degenerate.
    ASSERT_EQ(second->Lock(0, 3 * sizeof(ScreenVertex), &data, 0), D3D_OK);
    std::memcpy(data, v, 3 * sizeof(ScreenVertex));
    second->Unlock();
    clear(0xFF000000);
    device()->SetStreamSource(0, second, sizeof(ScreenVertex));
    device()->SetVertexShader(kScreenFvf);
    device()->BeginScene();
    EXPECT_EQ(device()->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    device()->EndScene();
    EXPECT_TRUE(near(pixelAt(2, 2), {0, 255, 0, 255}, 0));
    EXPECT_TRUE(near(pixelAt(29, 29), {0, 0, 0, 255}, 0));
    device()->SetStreamSource(0, nullptr, 0);
    second->Release();
  }
}

TEST_F(GLWorkTest, ADiscardLockKeepsWhatItDoesNotRewrite) {
  ScreenVertex v[6];
  rectangleVertices(v, 0xFF00FF00);
  IDirect3DVertexBuffer8* vb = filledBuffer(device(), v, sizeof v, D3DUSAGE_DYNAMIC);
  ASSERT_NE(vb, nullptr);
  device()->SetStreamSource(0, vb, sizeof(ScreenVertex));
  device()->SetVertexShader(kScreenFvf);
  auto drawFrame = [&] {
    clear(0xFF000000);
    device()->BeginScene();
    EXPECT_EQ(device()->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3D_OK);
    device()->EndScene();
  };
  drawFrame();
  // The first triangle turns red; the second keeps its green.
  BYTE* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 3 * sizeof(ScreenVertex), &data, D3DLOCK_DISCARD), D3D_OK);
  for (int i = 0; i < 3; ++i) reinterpret_cast<ScreenVertex*>(data)[i].diffuse = 0xFFFF0000;
  vb->Unlock();
  drawFrame();
  EXPECT_TRUE(near(pixelAt(2, 2), {255, 0, 0, 255}, 0));
  EXPECT_TRUE(near(pixelAt(29, 29), {0, 255, 0, 255}, 0));
  device()->SetStreamSource(0, nullptr, 0);
  vb->Release();
}

TEST_F(GLWorkTest, AnIndexBeyondTheStreamIsRefusedUntilItIsRewritten) {
  ScreenVertex v[6];
  rectangleVertices(v, 0xFF00FF00);
  IDirect3DVertexBuffer8* vb = filledBuffer(device(), v, sizeof v, 0);
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(device()->CreateIndexBuffer(6 * 2, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  auto write = [&](UINT first, std::vector<uint16_t> values) {
    BYTE* data = nullptr;
    ASSERT_EQ(ib->Lock(first * 2, static_cast<UINT>(values.size() * 2), &data, 0), D3D_OK);
    std::memcpy(data, values.data(), values.size() * 2);
    ib->Unlock();
  };
  device()->SetStreamSource(0, vb, sizeof(ScreenVertex));
  device()->SetVertexShader(kScreenFvf);
  device()->SetIndices(ib, 0);
  device()->BeginScene();
  write(0, {0, 1, 2, 3, 4, 40});
  EXPECT_EQ(device()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 1), D3D_OK) << "a range without it";
  write(5, {5});
  EXPECT_EQ(device()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 2), D3D_OK) << "after a partial rewrite";
  write(0, {0, 1, 2, 3, 4, 6});
  EXPECT_EQ(device()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 6, 0, 2), D3DERR_INVALIDCALL);
  device()->EndScene();
  device()->SetStreamSource(0, nullptr, 0);
  device()->SetIndices(nullptr, 0);
  vb->Release();
  ib->Release();
}

TEST_F(GLWorkTest, UnlockingATextureRectangleSendsThatRectangleOnly) {
  IDirect3DTexture8* texture = texelTexture(4, 4, std::vector<uint32_t>(16, 0xFFFF0000));
  ASSERT_NE(texture, nullptr);
  const RECT middle{1, 1, 3, 3};
  D3DLOCKED_RECT locked;
  const uint64_t before = d3d8GetStatistics().bytesUploaded;
  ASSERT_EQ(texture->LockRect(0, &locked, &middle, 0), D3D_OK);
  for (int y = 0; y < 2; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
    row[0] = row[1] = 0xFF0000FF;
  }
  texture->UnlockRect(0);
  EXPECT_EQ(d3d8GetStatistics().bytesUploaded - before, 2u * 2u * 4u);
  clear(0xFF000000);
  device()->SetTexture(0, texture);
  device()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // 32 x 32 pixels, eight per texel, point sampled.
  const ScreenTexVertex v[6] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {31.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                                {-0.5f, 31.5f, 0.5f, 1, 0xFFFFFFFF, 0, 1}, {31.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                                {31.5f, 31.5f, 0.5f, 1, 0xFFFFFFFF, 1, 1}, {-0.5f, 31.5f, 0.5f, 1, 0xFFFFFFFF, 0, 1}};
  drawTriangles(kScreenTexFvf, sizeof(ScreenTexVertex), v, 6);
  EXPECT_TRUE(near(pixelAt(12, 12), {0, 0, 255, 255}, 0));
  EXPECT_TRUE(near(pixelAt(20, 20), {0, 0, 255, 255}, 0));
  EXPECT_TRUE(near(pixelAt(4, 4), {255, 0, 0, 255}, 0));
  EXPECT_TRUE(near(pixelAt(28, 12), {255, 0, 0, 255}, 0));
  device()->SetTexture(0, nullptr);
  texture->Release();
}

// The programs kept are bounded: a set-up built beyond the cache's limit
// takes the place of the one found longest ago, which is built again when
// it comes back and draws as before; a set-up found between all the others
// (a frame's own) is kept all along.
TEST_F(GLWorkTest, ProgramsBeyondTheLimitTakeThePlaceOfTheOneFoundLongestAgo) {
  clear(0xFF000000);
  programsSetUp(device());
  auto programsBuiltDrawing = [&](DWORD operation, DWORD alphaFunction) {
    device()->SetTextureStageState(0, D3DTSS_COLOROP, operation);
    device()->SetRenderState(D3DRS_ALPHAFUNC, alphaFunction);
    const uint64_t before = d3d8GetStatistics().programsBuilt;
    drawRect(0, 0, 8, 8, 0.5f, 0xFF00FF00);
    return d3d8GetStatistics().programsBuilt - before;
  };
  programsBuiltDrawing(D3DTOP_SELECTARG1, D3DCMP_ALWAYS);  // the frame's own
  size_t others = 0;
  uint64_t rebuiltOwn = 0;
  for (DWORD function : kAlphaFunctions) {
    for (DWORD operation : kOperations) {
      if (operation == D3DTOP_SELECTARG1 && function == D3DCMP_ALWAYS) continue;
      EXPECT_EQ(programsBuiltDrawing(operation, function), 1u) << "operation " << operation << " test " << function;
      rebuiltOwn += programsBuiltDrawing(D3DTOP_SELECTARG1, D3DCMP_ALWAYS);
      ++others;
    }
  }
  ASSERT_GT(others, ProgramCache::kLimit);
  EXPECT_EQ(rebuiltOwn, 0u);
  EXPECT_EQ(programsBuiltDrawing(D3DTOP_SELECTARG2, D3DCMP_ALWAYS), 1u) << "the first of the others, dropped";
  const Pixel factor = pixelAt(4, 4);
  EXPECT_EQ(factor.r, 255);
  EXPECT_EQ(factor.g, 0);
  EXPECT_EQ(programsBuiltDrawing(D3DTOP_SELECTARG1, D3DCMP_ALWAYS), 0u);
  EXPECT_EQ(pixelAt(4, 4).g, 255);
}

// A set-up whose program fails to build (here every vertex source made
// unreadable through the seam) is kept apart from the programs: more
// failures than the cache holds leave its whole limit to working programs;
// a failed set-up is not built again at its next draw, and the one that
// failed longest ago makes room for newer failures. On a device of its own,
// so that the set-ups left failed reach no other test.
TEST_F(GLWorkTest, SetUpsThatFailToBuildTakeNoWorkingProgramsPlace) {
  IDirect3DDevice8* own = nullptr;
  D3DPRESENT_PARAMETERS pp = parameters();
  ASSERT_EQ(direct3D()->CreateDevice(0, D3DDEVTYPE_HAL, window(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &own),
            D3D_OK);
  ScreenVertex v[6];
  rectangleVertices(v, 0xFF00FF00);
  IDirect3DVertexBuffer8* vb = filledBuffer(own, v, sizeof v, 0);
  ASSERT_NE(vb, nullptr);
  own->SetStreamSource(0, vb, sizeof(ScreenVertex));
  own->SetVertexShader(kScreenFvf);
  programsSetUp(own);
  struct Drawn {
    uint64_t built;
    HRESULT result;
  };
  auto draw = [&](DWORD operation, DWORD alphaFunction) {
    own->SetTextureStageState(0, D3DTSS_COLOROP, operation);
    own->SetRenderState(D3DRS_ALPHAFUNC, alphaFunction);
    const uint64_t before = d3d8GetStatistics().programsBuilt;
    own->BeginScene();
    const HRESULT result = own->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    own->EndScene();
    return Drawn{d3d8GetStatistics().programsBuilt - before, result};
  };
  d3d8EditVertexShaders([](std::string& source) { source += "\nnot a shader\n"; });
  std::vector<std::pair<DWORD, DWORD>> failed;
  for (DWORD function : kAlphaFunctions) {
    if (function == D3DCMP_ALWAYS) continue;
    for (DWORD operation : kOperations) {
      EXPECT_EQ(draw(operation, function).result, D3DERR_INVALIDCALL);
      failed.emplace_back(operation, function);
    }
  }
  ASSERT_GT(failed.size(), ProgramCache::kLimit);
  const std::vector<std::string> driverErrors = sysTakeLayerErrors();  // the failures provoked
  ASSERT_FALSE(driverErrors.empty());
  EXPECT_NE(driverErrors.front().find("glCompileShader"), std::string::npos) << driverErrors.front();
  d3d8EditVertexShaders({});
  for (DWORD operation : kOperations) EXPECT_EQ(draw(operation, D3DCMP_ALWAYS).built, 1u) << "operation " << operation;
  for (DWORD operation : kOperations) {
    const Drawn again = draw(operation, D3DCMP_ALWAYS);
    EXPECT_EQ(again.built, 0u) << "operation " << operation << ": kept beside the failures";
    EXPECT_EQ(again.result, D3D_OK);
  }
  const Drawn lastFailed = draw(failed.back().first, failed.back().second);
  EXPECT_EQ(lastFailed.built, 0u) << "a failure is not built again";
  EXPECT_EQ(lastFailed.result, D3DERR_INVALIDCALL);
  const Drawn firstFailed = draw(failed.front().first, failed.front().second);
  EXPECT_EQ(firstFailed.built, 1u) << "the failure found longest ago made room for the others";
  EXPECT_EQ(firstFailed.result, D3D_OK);
  own->SetStreamSource(0, nullptr, 0);
  vb->Release();
  own->Release();
}
