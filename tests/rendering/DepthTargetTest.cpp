// Depth targets on the recording device (the device layer makes no depth
// textures yet): a colour target whose depth buffer is a bindable texture,
// released before a device reset and rebuilt after it.
#include "RendererFixture.h"
#include "rendering/DepthTarget.h"

namespace {

class DepthTargetTest : public RendererFixture {
 protected:
  static D3DSURFACE_DESC describe(IDirect3DSurface8* surface) {
    D3DSURFACE_DESC desc{};
    if (surface != nullptr) surface->GetDesc(&desc);
    return desc;
  }
};

TEST_F(DepthTargetTest, TheDepthBufferIsATextureThatBindsAndSurvivesAReset) {
  Renderer& r = start();
  RefPtr<DepthTarget> target = r.createDepthTarget();
  target->resize(32, 16);
  const D3DFORMAT depthFormat = describe(r.getTarget()->getDepthSurface()).Format;
  for (int round = 0; round < 2; ++round) {
    ASSERT_NE(target->getD3DTexture(), nullptr) << round;
    D3DSURFACE_DESC level{};
    static_cast<IDirect3DTexture8*>(target->getD3DTexture())->GetLevelDesc(0, &level);
    EXPECT_EQ(level.Format, depthFormat) << "slot 3 is the depth texture";
    EXPECT_EQ(level.Usage, D3DUSAGE_DEPTHSTENCIL);
    EXPECT_EQ(level.Width, 32u);
    EXPECT_EQ(describe(target->getDepthSurface()).Height, 16u);
    EXPECT_EQ(describe(target->getSurface()).Usage, D3DUSAGE_RENDERTARGET);
    EXPECT_EQ(target->getWidth(), 32);
    log().clear();
    r.setTexture(0, target.get());
    const std::vector<FakeCall> bound = log().named("SetTexture");
    ASSERT_EQ(bound.size(), 1u);
    r.setTexture(0, nullptr);
    // A reset fails while default-pool resources live: the depth texture
    // must go with the rest.
    if (round == 0) {
      EXPECT_TRUE(r.reset());
    }
  }
  EXPECT_FALSE(debug.contains("DepthTarget::create - depthTextureCreation failed"));
}

TEST_F(DepthTargetTest, ARefusedTextureIsReported) {
  struct Case {
    const char* fault;
    const char* report;
  } cases[] = {{"CreateTexture", "DepthTarget::create - texturecreation failed"},
               {"GetSurfaceLevel", "DepthTarget::create - targetcreation failed"}};
  for (const Case& c : cases) {
    fresh();
    Renderer& r = start();
    RefPtr<DepthTarget> target = r.createDepthTarget();
    sysInjectFault(c.fault);
    target->resize(8, 8);
    EXPECT_TRUE(debug.contains(c.report)) << c.report;
    EXPECT_TRUE(sysIsQuitRequested());
  }
}

}  // namespace
