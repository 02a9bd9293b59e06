// Warming draws: while on, each distinct set-up is drawn once with its
// first primitive, a repeat is skipped, and what changes the driver's code
// for a draw (a fixed state, a texture, a sampler's filtering, the target)
// makes a new set-up; what does not (a colour) does not. Off again, draws are
// whole.
#include <functional>
#include <string>
#include <vector>

#include "DeviceFixture.h"
#include "platform/d3d8/D3D8TestSeam.h"
#include "platform/d3d8/WarmingDraws.h"

namespace {

struct WarmingStep {
  std::string what;
  std::function<void(IDirect3DDevice8*)> change;
  D3DCOLOR colour;
  uint64_t primitivesDrawn;  // of the rectangle's two
};

}  // namespace

class WarmingDrawsTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    device()->GetRenderTarget(&backBuffer);
    device()->GetDepthStencilSurface(&backDepth);
    device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    for (IDirect3DTexture8*& texture : textures) texture = texelTexture(1, 1, {0xFF808080});
    ASSERT_EQ(device()->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target),
              D3D_OK);
    target->GetSurfaceLevel(0, &targetColour);
    ASSERT_EQ(device()->CreateDepthStencilSurface(64, 64, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &targetDepth), D3D_OK);
  }
  void TearDown() override {
    WarmingDraws::setOn(false);
    WarmingDraws::forget();
    device()->SetRenderTarget(backBuffer, backDepth);
    device()->SetTexture(0, nullptr);
    for (IDirect3DTexture8* texture : textures) texture->Release();
    targetDepth->Release();
    targetColour->Release();
    target->Release();
    backBuffer->Release();
    backDepth->Release();
    DeviceTest::TearDown();
  }

  // The primitives the device drew for one 2-triangle rectangle.
  uint64_t primitivesOfARectangle(D3DCOLOR colour = 0xFFFF0000) {
    const uint64_t before = d3d8GetStatistics().primitives;
    drawRect(0, 0, 32, 32, 0.5f, colour);
    return d3d8GetStatistics().primitives - before;
  }

  IDirect3DSurface8* backBuffer = nullptr;
  IDirect3DSurface8* backDepth = nullptr;
  IDirect3DTexture8* textures[2] = {};
  IDirect3DTexture8* target = nullptr;
  IDirect3DSurface8* targetColour = nullptr;
  IDirect3DSurface8* targetDepth = nullptr;
};

TEST_F(WarmingDrawsTest, EachSetUpIsDrawnOnceWithItsFirstPrimitive) {
  WarmingDraws::setOn(true);
  const D3DCOLOR red = 0xFFFF0000, green = 0xFF00FF00;
  auto nothing = [](IDirect3DDevice8*) {};
  auto bind = [this](int texture) {
    return [this, texture](IDirect3DDevice8* d) { d->SetTexture(0, textures[texture]); };
  };
  const WarmingStep steps[] = {
      {"the first draw", nothing, red, 1},
      {"the same set-up again", nothing, red, 0},
      {"another vertex colour", nothing, green, 0},
      {"blending on", [](IDirect3DDevice8* d) { d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE); }, red, 1},
      {"another blend factor", [](IDirect3DDevice8* d) { d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA); }, red,
       1},
      {"a texture", bind(0), red, 1},
      {"another texture", bind(1), red, 1},
      {"the first texture again", bind(0), red, 0},
      {"linear filtering",
       [](IDirect3DDevice8* d) { d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR); }, red, 1},
      {"another target", [this](IDirect3DDevice8* d) { d->SetRenderTarget(targetColour, targetDepth); }, red, 1},
      {"the back buffer again", [this](IDirect3DDevice8* d) { d->SetRenderTarget(backBuffer, backDepth); }, red, 0},
  };
  for (const WarmingStep& step : steps) {
    step.change(device());
    EXPECT_EQ(primitivesOfARectangle(step.colour), step.primitivesDrawn) << step.what;
  }
  WarmingDraws::setOn(false);
  EXPECT_EQ(primitivesOfARectangle(), 2u) << "off: the whole draw";
  WarmingDraws::setOn(true);
  EXPECT_EQ(primitivesOfARectangle(), 0u) << "on again: the set-ups drawn are still known";
  WarmingDraws::forget();
  EXPECT_EQ(primitivesOfARectangle(), 1u) << "forgotten: drawn again";
}

// The one primitive drawn is the draw's first: the rectangle's first
// triangle covers its top left corner, the second its bottom right.
TEST_F(WarmingDrawsTest, TheFirstDrawOfASetUpKeepsItsFirstTriangle) {
  clear(0xFF000000);
  WarmingDraws::setOn(true);
  device()->SetRenderState(D3DRS_LIGHTING, FALSE);
  drawRect(0, 0, 32, 32, 0.5f, 0xFFFF0000);
  WarmingDraws::setOn(false);
  EXPECT_TRUE(near(pixelAt(2, 2), {255, 0, 0, 255}, 0));
  EXPECT_TRUE(near(pixelAt(30, 30), {0, 0, 0, 255}, 0));
}
