// The distance fog: the states it sends per pass, what it does to the pixels
// of what is drawn after it, and how owners switch it off again.
#include "effects/Effect20.h"

#include "support/DrawerFixture.h"
#include "foundation/MathFunctions.h"

namespace {

class FogTest : public PlainViewFixture {
 protected:
  // Float states such as the fog range come back as the integer holding their bits, so tests
  // compare them with floatBits and not with a converted number.
  int state(int id) const { return renderer->getRenderState(id); }
};

TEST_F(FogTest, EveryPassGetsTheFogAndTheGlowPassABlackOne) {
  // Each channel is multiplied by 255 and cut, not rounded: 0.3 gives 76.5 and so 0x4C, 0.5 gives
  // 127.5 and so 0x7F.
  const int colour = static_cast<int>(0xFF4C7F99u);  // (0.3, 0.5, 0.6, 1) truncated
  // The glow flag decides the colour even when combined with the normal pass, while a cube face
  // keeps the ordinary fog colour.
  const struct {
    int passFlags;
    int fogColor;
  } rows[] = {{PassFlag::normal, colour},         {PassFlag::glow, 0},
              {PassFlag::mirrored, colour},       {PassFlag::secondMain, colour},
              {PassFlag::normal | PassFlag::glow, 0}, {PassFlag::normal | PassFlag::cubeFace(3), colour}};
  Effect20 fog(renderer.get());
  fog.init();
  for (const auto& row : rows) {
    renderer->beginScene();
    // Nothing has switched the fog on or set a range, so this also pins down what init leaves: an
    // active fog from 2000 to 3000.
    fog.render(nullptr, row.passFlags);
    EXPECT_EQ(state(RenderStateId::fog), RenderStateValue::on) << row.passFlags;
    EXPECT_EQ(state(RenderStateId::fogColor), row.fogColor) << row.passFlags;
    EXPECT_EQ(state(RenderStateId::fogVertexMode), RenderStateValue::fogLinear);
    // With range fog off, Direct3D measures the fog distance by depth and not by the true distance
    // from the eye.
    EXPECT_EQ(state(RenderStateId::rangeFog), RenderStateValue::off);
    EXPECT_EQ(state(RenderStateId::fogStart), static_cast<int>(floatBits(2000.0f)));
    EXPECT_EQ(state(RenderStateId::fogEnd), static_cast<int>(floatBits(3000.0f)));
    renderer->endScene();
  }
  // A range the wrong way round is passed on as it is.
  fog.setFogRange(300.0f, 200.0f);
  fog.render(nullptr, PassFlag::normal);
  EXPECT_EQ(state(RenderStateId::fogStart), static_cast<int>(floatBits(300.0f)));
  EXPECT_EQ(state(RenderStateId::fogEnd), static_cast<int>(floatBits(200.0f)));
  float start = 0, end = 0;
  fog.getFogRange(&start, &end);
  EXPECT_FLOAT_EQ(start, 300.0f);
  EXPECT_FLOAT_EQ(end, 200.0f);
}

TEST_F(FogTest, WhatIsDrawnAfterItFadesIntoTheFogUntilItIsSwitchedOff) {
  Effect20 fog(renderer.get());
  fog.init();
  fog.setFogColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
  fog.setFogRange(10.0f, 20.0f);
  // Linear fog keeps (end - depth) / (end - start) of the drawn colour. At depth 30 that is (20 -
  // 30) / 10 = -1, clamped to 0, so only fog is left; at depth 5 it is 1.5, clamped to 1, so the
  // white stays.
  DeviceQuad farLeft = solid(-40, -40, 0, 40, 30, 0xFFFFFFFFu);
  DeviceQuad nearRight = solid(0, -4, 4, 4, 5, 0xFFFFFFFFu);
  DeviceQuad farRight = solid(20, -40, 40, 40, 30, 0xFFFFFFFFu);
  const struct {
    int passFlags;
    uint32_t farColour;
    const char* what;
  } rows[] = {{PassFlag::normal, 0xFF0000u, "beyond the end: the fog colour"},
              {PassFlag::glow, 0x000000u, "the glow pass fades to black"}};
  for (const auto& row : rows) {
    renderer->beginScene();
    renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
    fog.setActive(true);
    fog.render(nullptr, row.passFlags);
    draw(farLeft);
    draw(nearRight);
    // Switching off is followed by another render in the same pass before anything else is drawn.
    // The right quad lies at depth 30 like the left one, so only the missing fog can keep it
    // white.
    fog.setActive(false);
    fog.render(nullptr, row.passFlags);
    draw(farRight);
    renderer->endScene();
    EXPECT_EQ(pixel(8, 32), row.farColour) << row.what;
    EXPECT_EQ(pixel(34, 32), 0xFFFFFFu) << "before the start: unfogged";
    EXPECT_EQ(pixel(60, 32), 0xFFFFFFu) << "drawn after the fog was switched off";
  }
  // The last round of the loop left the fog inactive, which is what the update below relies on.
  EXPECT_EQ(fog.getTime(), 0.0);
  fog.update(1.0);
  EXPECT_EQ(fog.getTime(), 0.0) << "inactive: the time stands still";
}

TEST_F(FogTest, ADeviceWithoutVertexFogGetsNoFog) {
  // The capability bit is masked before restart and the fog is made afterwards, so the effect
  // meets a device that already lacks vertex fog.
  d3d8OverrideCaps([](D3DCAPS8& caps) { caps.RasterCaps &= ~static_cast<DWORD>(D3DPRASTERCAPS_FOGVERTEX); });
  restart();
  Effect20 fog(renderer.get());
  fog.init();
  renderer->beginScene();
  fog.render(nullptr, PassFlag::normal);
  EXPECT_EQ(state(RenderStateId::fog), RenderStateValue::off);
  EXPECT_EQ(state(RenderStateId::fogVertexMode), RenderStateValue::fogNone);
  renderer->endScene();
  // Going without fog is silent: no debug line is expected.
  EXPECT_TRUE(debug.lines().empty());
}

}  // namespace
