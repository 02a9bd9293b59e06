// The render-state and texture-stage caches against the device's call log:
// only changed states reach the device, and only right before a draw; the
// write gates freeze states; every frame starts from the defaults.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "foundation/Image.h"
#include "rendering/RendererFixture.h"

namespace {

// Checks that states set on the renderer wait in a cache until a draw, go out when they differ
// from what the device last got, and fall back to defaults at beginScene(). The fixture starts a
// renderer, opens a scene and clears the call log, so a test counts just the calls it causes
// itself. A test then sets states, calls draw() to flush them, and compares the getters, the fake
// device's stored values and the log. Float states travel as their bit patterns in a 32-bit word,
// hence the copy by memcpy here.
uint32_t floatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// A texture that counts what the renderer asks of it.
class CountingTexture : public BaseTexture {
 public:
  // A null device texture will do: the tests watch the calls made on this object and the
  // boundTextures slots, not what a stage would sample.
  IDirect3DBaseTexture8* getD3DTexture() override { return nullptr; }
  RefPtr<Image> getImage(int) override { return RefPtr<Image>(); }
  int getLevelCount() override { return 1; }
  void bind(int) override { ++binds; }
  void unbind(int) override { ++unbinds; }
  void applyStates(int) override { ++applies; }
  int binds = 0;
  int unbinds = 0;
  int applies = 0;
};

class CacheTest : public RendererFixture {
 protected:
  void SetUp() override {
    RendererFixture::SetUp();
    start();
    VertexFormat format;
    vb = renderer->createVertexBuffer();
    vb->create(3, &format, 0);
    ib = renderer->createIndexBuffer();
    ib->create(3, false);
    renderer->beginScene();
    // beginScene() has just sent all the defaults. Clearing the log here lets the tests expect a
    // count of 0 when nothing changed.
    log().clear();
  }
  void TearDown() override {
    // Fixture members are destroyed after TearDown() has run, so the buffers have to be let go by
    // hand before the base class takes its part down.
    vb = RefPtr<VertexBuffer>();
    ib = RefPtr<IndexBuffer>();
    RendererFixture::TearDown();
  }

  // The smallest draw the buffers of three allow. Tests call it for its side effect: the states
  // waiting in the caches are sent just before it.
  void draw() { renderer->drawIndexedTriangles(vb, ib, 0, 1); }
  // Counts calls, not distinct states, so a state sent twice with the same value shows up as 2.
  int stateCalls() const { return d3d->log.count("SetRenderState") + d3d->log.count("SetTextureStageState"); }
  DWORD deviceState(D3DRENDERSTATETYPE state) { return device().renderStates[state]; }
  DWORD deviceStage(DWORD stage, D3DTEXTURESTAGESTATETYPE type) {
    // The stage fills the upper 32 bits of the key and the type the lower, so stage 1 with type t
    // is 0x100000000 | t. The cast must come before the shift, because shifting a 32-bit DWORD by
    // 32 is undefined.
    return device().stageStates[(static_cast<uint64_t>(stage) << 32) | type];
  }

  RefPtr<VertexBuffer> vb;
  RefPtr<IndexBuffer> ib;
};

TEST_F(CacheTest, BeginSceneSendsEveryDefaultOnce) {
  // SetUp() has already begun a scene with the same defaults. The full counts below therefore show
  // that beginScene() sends them without comparing them with what the device holds.
  renderer->beginScene();
  EXPECT_EQ(log().count("SetRenderState"), kRenderStateCount);
  EXPECT_EQ(log().count("SetTextureStageState"), 8 * kTextureStateCount);
  struct Expected {
    D3DRENDERSTATETYPE state;
    DWORD value;
  };
  const Expected defaults[] = {
      {D3DRS_ZWRITEENABLE, 1},          {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},     {D3DRS_CULLMODE, D3DCULL_CCW},
      {D3DRS_SHADEMODE, D3DSHADE_GOURAUD}, {D3DRS_FILLMODE, D3DFILL_SOLID},  {D3DRS_SRCBLEND, D3DBLEND_ONE},
      {D3DRS_DESTBLEND, D3DBLEND_ONE},  {D3DRS_POINTSIZE, floatBits(0.1f)}, {D3DRS_POINTSIZE_MAX, floatBits(3000.0f)},
      {D3DRS_POINTSCALE_C, floatBits(1.0f)}, {D3DRS_TEXTUREFACTOR, 0xFF000000u}, {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
      {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP}, {D3DRS_STENCILMASK, 0xFFFFFFFFu}, {D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu},
      {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS}, {D3DRS_COLORWRITEENABLE, 15},       {D3DRS_BLENDOP, D3DBLENDOP_ADD},
      {D3DRS_NORMALIZENORMALS, 1},      {D3DRS_LIGHTING, 0},
  };
  for (const Expected& e : defaults) EXPECT_EQ(deviceState(e.state), e.value) << e.state;
  EXPECT_EQ(deviceStage(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(deviceStage(0, D3DTSS_ALPHAOP), static_cast<DWORD>(D3DTOP_SELECTARG1));
  EXPECT_EQ(deviceStage(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DISABLE));
  EXPECT_EQ(deviceStage(3, D3DTSS_COLORARG1), D3DTA_TEXTURE);
  EXPECT_EQ(deviceStage(3, D3DTSS_COLORARG2), D3DTA_CURRENT);
  EXPECT_EQ(deviceStage(5, D3DTSS_MINFILTER), static_cast<DWORD>(D3DTEXF_LINEAR));
  EXPECT_EQ(deviceStage(5, D3DTSS_ADDRESSU), static_cast<DWORD>(D3DTADDRESS_WRAP));
  // The default coordinate set is the stage's own number, so this entry differs from stage to
  // stage.
  EXPECT_EQ(deviceStage(7, D3DTSS_TEXCOORDINDEX), 7u);
  EXPECT_EQ(deviceStage(2, D3DTSS_BUMPENVMAT00), floatBits(1.0f));
  EXPECT_EQ(deviceStage(2, D3DTSS_BORDERCOLOR), 0xFF000000u);
}

TEST_F(CacheTest, OnlyChangedStatesReachTheDeviceAndOnlyAtTheDraw) {
  draw();
  EXPECT_EQ(stateCalls(), 0);
  log().clear();
  renderer->setRenderState(RenderStateId::lighting, 1);
  // Four calls end in two sends: the repeated lighting value collapses into one, zWrite already
  // has the value 1, and the filter makes the second.
  renderer->setRenderState(RenderStateId::lighting, 1);
  renderer->setRenderState(RenderStateId::zWrite, 1);  // already the default
  renderer->setTextureState(1, TextureStateId::magFilter, 1);
  EXPECT_EQ(stateCalls(), 0);
  draw();
  ASSERT_EQ(stateCalls(), 2);
  EXPECT_EQ(log().named("SetRenderState")[0].args, (std::vector<uint32_t>{D3DRS_LIGHTING, 1}));
  EXPECT_EQ(log().named("SetTextureStageState")[0].args,
            (std::vector<uint32_t>{1, D3DTSS_MAGFILTER, D3DTEXF_POINT}));
  // Both come before the draw they serve.
  EXPECT_LT(log().find("SetRenderState"), log().find("DrawIndexedPrimitive"));
  log().clear();
  // The device holds lighting 1 from the draw above. Going to 0 and back leaves the cache equal to
  // that, and since the comparison is made at the draw and not at the set, nothing is sent.
  renderer->setRenderState(RenderStateId::lighting, 0);
  renderer->setRenderState(RenderStateId::lighting, 1);
  draw();
  EXPECT_EQ(stateCalls(), 0);
}

TEST_F(CacheTest, EveryFrameStartsFromTheDefaults) {
  renderer->setRenderState(RenderStateId::cullMode, 0);
  renderer->setRenderState(RenderStateId::alphaBlend, 1);
  renderer->setTextureState(0, TextureStateId::colorOp, 6);
  renderer->setRenderStateEnabled(RenderStateId::lighting, false);
  renderer->setRenderStateEnabled(RenderGate::textureStates, false);
  // The draw puts values other than the defaults on the device, so the device checks after
  // beginScene() prove that the defaults were sent again and not just restored in the cache.
  draw();
  renderer->endScene();
  renderer->beginScene();
  // The getters speak the renderer's own numbers: cull mode 2 is D3DCULL_CCW and colour operation
  // 3 is D3DTOP_MODULATE, as the device checks below confirm.
  EXPECT_EQ(renderer->getRenderState(RenderStateId::cullMode), 2);
  EXPECT_EQ(renderer->getRenderState(RenderStateId::alphaBlend), 0);
  EXPECT_EQ(renderer->getTextureState(0, TextureStateId::colorOp), 3);
  EXPECT_TRUE(renderer->isRenderStateEnabled(4));
  EXPECT_TRUE(renderer->isRenderStateEnabled(RenderGate::textureStates));
  EXPECT_EQ(deviceState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
  EXPECT_EQ(deviceStage(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
}

TEST_F(CacheTest, ClosedGatesFreezeStatesAndIgnoredCallsAreNotReplayed) {
  renderer->setRenderStateEnabled(RenderStateId::lighting, false);
  // A set behind a closed gate is dropped, not stored for later: after the gate opens again the
  // getter still gives the default 0.
  renderer->setRenderState(RenderStateId::lighting, 1);
  renderer->setRenderStateEnabled(RenderStateId::lighting, true);
  EXPECT_EQ(renderer->getRenderState(RenderStateId::lighting), 0);
  renderer->setRenderStateEnabled(RenderGate::textureStates, false);
  renderer->setTextureState(0, TextureStateId::colorOp, 6);
  EXPECT_EQ(renderer->getTextureState(0, TextureStateId::colorOp), 3);
  renderer->setRenderStateEnabled(RenderGate::deferredMode, false);
  renderer->setDeferredMode(0);
  EXPECT_EQ(renderer->getDeferredMode(), 1);
  draw();
  EXPECT_EQ(stateCalls(), 0);
  // A new frame opens the deferred-mode gate with the others and starts in
  // mode 1, whatever the frame before left locked.
  renderer->setRenderStateEnabled(RenderGate::deferredMode, true);
  renderer->setDeferredMode(0);
  renderer->setRenderStateEnabled(RenderGate::deferredMode, false);
  renderer->beginScene();
  EXPECT_TRUE(renderer->isRenderStateEnabled(RenderGate::deferredMode));
  EXPECT_EQ(renderer->getDeferredMode(), 1);
}

TEST_F(CacheTest, MirroringSwapsTheCullOrderOnce) {
  // Mirroring exchanges cull modes 1 and 2 and leaves 0 alone. Switching it on turns the default 2
  // into 1 at once, and from then on a set of 1 is stored as 2.
  renderer->setMirrored(true);
  EXPECT_EQ(renderer->getRenderState(RenderStateId::cullMode), 1);
  renderer->setRenderState(RenderStateId::cullMode, 1);
  EXPECT_EQ(renderer->getRenderState(RenderStateId::cullMode), 2);
  renderer->setRenderState(RenderStateId::cullMode, 0);
  EXPECT_EQ(renderer->getRenderState(RenderStateId::cullMode), 0);
  renderer->setRenderState(RenderStateId::cullMode, 1);
  renderer->setMirrored(false);
  // The set of 1 was stored as 2 while mirrored. Switching mirroring off does not exchange it
  // back, so it still reads 2.
  EXPECT_EQ(renderer->getRenderState(RenderStateId::cullMode), 2);
  EXPECT_FALSE(renderer->isMirrored());
}

TEST_F(CacheTest, TheTwoAlphaTestIdsKeepTheirOwnCaches) {
  renderer->setRenderState(RenderStateId::alphaTest, 1);
  draw();
  EXPECT_EQ(deviceState(D3DRS_ALPHATESTENABLE), 1u);
  log().clear();
  // Both ids write D3DRS_ALPHATESTENABLE, but each is compared with its own last value. This id
  // last sent 0, so a 0 is no change and the device keeps the 1 from alphaTest. Only after this id
  // has sent a 1 does its 0 go out and reach the device.
  renderer->setRenderState(RenderStateId::alphaTestAgain, 0);
  draw();
  EXPECT_EQ(stateCalls(), 0);
  EXPECT_EQ(deviceState(D3DRS_ALPHATESTENABLE), 1u);
  renderer->setRenderState(RenderStateId::alphaTestAgain, 1);
  draw();
  renderer->setRenderState(RenderStateId::alphaTestAgain, 0);
  draw();
  EXPECT_EQ(deviceState(D3DRS_ALPHATESTENABLE), 0u);
}

TEST_F(CacheTest, ValuesAreTranslatedByTheirTables) {
  struct RenderCase {
    int id;
    int value;
    D3DRENDERSTATETYPE state;
    DWORD sent;
  };
  // Many ids add one, as the Direct3D enums start at 1: compare function 7 becomes D3DCMP_ALWAYS,
  // which is 8. Others do not: vertex blend 4 and 5 map to the separate values for tweening and no
  // weights, while fog mode 3 and clip-plane mask 5 pass unchanged. The sum wraps as an unsigned
  // word, so -1 gives 0.
  const RenderCase renderCases[] = {
      {1, 0, D3DRS_ZFUNC, D3DCMP_NEVER},           {1, 7, D3DRS_ZFUNC, D3DCMP_ALWAYS},
      {3, 0, D3DRS_CULLMODE, D3DCULL_NONE},        {3, 1, D3DRS_CULLMODE, D3DCULL_CW},
      {5, 0, D3DRS_SHADEMODE, D3DSHADE_FLAT},      {6, 1, D3DRS_FILLMODE, D3DFILL_WIREFRAME},
      {9, 5, D3DRS_SRCBLEND, D3DBLEND_INVSRCALPHA}, {10, 12, D3DRS_DESTBLEND, D3DBLEND_BOTHINVSRCALPHA},
      {13, 3, D3DRS_VERTEXBLEND, D3DVBF_3WEIGHTS}, {13, 4, D3DRS_VERTEXBLEND, D3DVBF_TWEENING},
      {13, 5, D3DRS_VERTEXBLEND, D3DVBF_0WEIGHTS}, {29, 7, D3DRS_STENCILFAIL, D3DSTENCILOP_DECR},
      {31, 2, D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE}, {32, 2, D3DRS_STENCILFUNC, D3DCMP_EQUAL},
      {38, 3, D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR}, {43, 4, D3DRS_ALPHAFUNC, D3DCMP_GREATER},
      {12, 3, D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT}, {25, 5, D3DRS_CLIPPLANEENABLE, 5},
      // Values from data files reach the device as 32-bit words that wrap
      // (fuzzing found the +1 overflowing on the largest int).
      {1, INT_MAX, D3DRS_ZFUNC, 0x80000000u},      {9, -1, D3DRS_SRCBLEND, 0u},
  };
  for (const RenderCase& c : renderCases) {
    SCOPED_TRACE(c.id);
    renderer->setRenderState(c.id, c.value);
    draw();
    EXPECT_EQ(deviceState(c.state), c.sent);
  }
  struct StageCase {
    int stage;
    int id;
    int value;
    D3DTEXTURESTAGESTATETYPE type;
    DWORD sent;
  };
  // For id 8 the value goes into the upper 16 bits and the stage is added: value 3 on stage 2
  // gives 0x30002. INT_MAX keeps just its low half there, giving 0xFFFF0003 on stage 3, and
  // INT_MIN leaves the bare stage. Arguments go through a table instead: 1, 4 and 2 become
  // D3DTA_DIFFUSE (0), D3DTA_TFACTOR (3) and D3DTA_SPECULAR (4).
  const StageCase stageCases[] = {
      {2, 8, 3, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR + 2},
      {1, 8, 1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL + 1},
      {0, 9, 10, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2 | D3DTTFF_PROJECTED},
      {0, 9, 3, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3},
      {1, 0, 2, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP},
      {1, 2, 4, D3DTSS_ADDRESSW, D3DTADDRESS_MIRRORONCE},
      {1, 6, 0, D3DTSS_MIPFILTER, D3DTEXF_NONE},
      {0, 10, 23, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3},
      {0, 11, 25, D3DTSS_ALPHAOP, D3DTOP_LERP},
      {0, 12, 1, D3DTSS_COLORARG1, D3DTA_DIFFUSE},
      {0, 13, 4, D3DTSS_COLORARG2, D3DTA_TFACTOR},
      {0, 15, 2, D3DTSS_ALPHAARG2, D3DTA_SPECULAR},
      {1, 10, INT_MAX, D3DTSS_COLOROP, 0x80000000u},
      {3, 8, INT_MAX, D3DTSS_TEXCOORDINDEX, 0xFFFF0003u},
      {1, 8, INT_MIN, D3DTSS_TEXCOORDINDEX, 1u},
  };
  for (const StageCase& c : stageCases) {
    SCOPED_TRACE(c.id);
    renderer->setTextureState(c.stage, c.id, c.value);
    draw();
    EXPECT_EQ(deviceStage(static_cast<DWORD>(c.stage), c.type), c.sent);
  }
}

// Indices at and beyond the limits, and -1, must be ignored by the setters, while the getters
// answer with 0, false or the identity. The draw at the end shows that none of these sets marked a
// neighbouring state as changed.
TEST_F(CacheTest, IdsOutsideTheCachesNameNothing) {
  renderer->setRenderState(RenderStateId::count, 1);
  renderer->setRenderState(-1, 1);
  renderer->setTextureState(8, TextureStateId::addressU, 1);
  renderer->setTextureState(0, TextureStateId::count, 1);
  renderer->setRenderStateEnabled(kGateCount, false);
  renderer->setRenderStateP(46, 1);
  renderer->setTextureStateP(9, 0, 1);
  renderer->setObjectTransform(Matrix(), 256);
  renderer->setTexture(-1, nullptr);
  EXPECT_EQ(renderer->getRenderState(RenderStateId::count), 0);
  EXPECT_EQ(renderer->getTextureState(8, TextureStateId::addressU), 0);
  EXPECT_FALSE(renderer->isRenderStateEnabled(50));
  EXPECT_TRUE(renderer->getObjectTransform(256).equals(Matrix()));
  draw();
  EXPECT_EQ(stateCalls(), 0);
  EXPECT_EQ(log().count("SetTransform"), 0);
}

TEST_F(CacheTest, StagesBeyondTheDeviceAreTracedAndIgnored) {
  // The stage limit is read when the renderer starts, so the fixture's renderer is replaced before
  // the capability is lowered.
  fresh();
  d3d->caps.MaxTextureBlendStages = 2;
  start();
  // With two stages the last state sent belongs to stage 1. Stage 2 is thus the first to be
  // refused, before the texture's bind() is called.
  EXPECT_EQ(log().named("SetTextureStageState").back().args[0], 1u);
  debug.clear();
  CountingTexture texture;
  renderer->setTexture(2, &texture);
  EXPECT_TRUE(debug.contains("Renderer::setTexture - Not enough texture blending stages"));
  EXPECT_EQ(texture.binds, 0);
  renderer->setTextureState(3, TextureStateId::magFilter, 1);
  renderer->applyTextureStageStates();
  EXPECT_GT(debug.count("Renderer::setTextureStateP - Not enough texture blending stages"), 0);
}

TEST_F(CacheTest, SettingTheBoundTextureAgainOnlyReappliesItsStates) {
  RefPtr<CountingTexture> texture(new CountingTexture);
  renderer->setTexture(1, texture.get());
  EXPECT_EQ(texture->binds, 1);
  EXPECT_EQ(texture->applies, 1);
  EXPECT_EQ(log().count("SetTexture"), 1);
  renderer->setTexture(1, texture.get());
  EXPECT_EQ(texture->binds, 1);
  EXPECT_EQ(texture->applies, 2);
  EXPECT_EQ(log().count("SetTexture"), 1);
  EXPECT_EQ(boundTextures[1], texture.get());
  // A closed binding gate keeps it bound through the next frame's unbinding.
  renderer->setRenderStateEnabled(RenderGate::textureBinding, false);
  renderer->setTexture(1, nullptr);
  EXPECT_EQ(boundTextures[1], texture.get());
  // The gate is still closed while this call unbinds the stages, so the texture stays; the same
  // call then opens the gates, and the next beginScene() can unbind it.
  renderer->beginScene();
  EXPECT_EQ(boundTextures[1], texture.get());
  renderer->beginScene();
  EXPECT_EQ(boundTextures[1], nullptr);
  EXPECT_EQ(texture->unbinds, 1);
  sysInjectFault("SetTexture");
  renderer->setTexture(0, texture.get());
  EXPECT_TRUE(debug.contains("Renderer::setTexture - failed"));
  renderer->setTexture(0, nullptr);
}

TEST_F(CacheTest, DestroyingTheRendererUnbindsEveryStageEvenBehindAClosedGate) {
  RefPtr<CountingTexture> texture(new CountingTexture);
  renderer->setTexture(3, texture.get());
  renderer->setRenderStateEnabled(RenderGate::textureBinding, false);
  // The buffers came from the renderer, so they are released before it is destroyed.
  vb = RefPtr<VertexBuffer>();
  ib = RefPtr<IndexBuffer>();
  renderer.reset();
  EXPECT_EQ(boundTextures[3], nullptr);
  EXPECT_EQ(texture->unbinds, 1);
}

TEST_F(CacheTest, ADestroyedTextureLeavesNoStageBound) {
  {
    RefPtr<CountingTexture> texture(new CountingTexture);
    // The slot in boundTextures holds no reference. When the block ends the texture is really
    // destroyed, and the slot must not keep its address.
    renderer->setTexture(4, texture.get());
  }
  EXPECT_EQ(boundTextures[4], nullptr);
}

}  // namespace
