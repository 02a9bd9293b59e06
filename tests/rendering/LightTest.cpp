// Lights register under the first free device index and resend themselves on
// every change; the ambient light drives the ambient render state.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/Vector.h"
#include "rendering/Light.h"
#include "rendering/RendererFixture.h"

namespace {

// Starts the renderer for each test and then empties the call log, so counts and "log is empty"
// checks cover only what the test itself caused.
class LightTest : public RendererFixture {
 protected:
  void SetUp() override {
    RendererFixture::SetUp();
    start();
    log().clear();
  }
};

// Three lights take indices 0, 1 and 2. Switching b off gives up index 1 and leaves b reporting
// -1, so d fills that gap instead of taking 3.
TEST_F(LightTest, IndicesAreTheFirstFreeOnes) {
  DirectionalLight a(renderer.get());
  PointLight b(renderer.get());
  SpotLight c(renderer.get());
  a.setEnabled(true);
  b.setEnabled(true);
  c.setEnabled(true);
  EXPECT_EQ(a.getLightIndex(), 0);
  EXPECT_EQ(b.getLightIndex(), 1);
  EXPECT_EQ(c.getLightIndex(), 2);
  b.setEnabled(false);
  EXPECT_EQ(b.getLightIndex(), -1);
  EXPECT_FALSE(device().lightsEnabled[1]);
  DirectionalLight d(renderer.get());
  d.setEnabled(true);
  EXPECT_EQ(d.getLightIndex(), 1);
  EXPECT_TRUE(device().lightsEnabled[1]);
}

// The sequence is read from the end of the log, so calls made before it do not matter. The size
// assertion must come first, because n is unsigned and n - 3 would wrap on a shorter log.
TEST_F(LightTest, ALightIsSentDisabledThenSetThenEnabled) {
  PointLight light(renderer.get());
  light.setEnabled(true);
  ASSERT_GE(log().calls.size(), 3u);
  size_t n = log().calls.size();
  EXPECT_EQ(log().calls[n - 3].name, "LightEnable");
  EXPECT_EQ(log().calls[n - 3].args, (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(log().calls[n - 2].name, "SetLight");
  EXPECT_EQ(log().calls[n - 1].args, (std::vector<uint32_t>{0, 1}));
}

// Intensity multiplies the diffuse red, green and blue but not alpha: (1.0, 0.5, 0.0) at intensity
// 2 is sent as (2.0, 1.0, 0.0) with alpha still 1.0. The result is not clamped to 1, and specular
// blue stays at 0.75.
TEST_F(LightTest, PointLightDiffuseCarriesTheIntensity) {
  PointLight light(renderer.get());
  light.setColor(Color(1.0f, 0.5f, 0.0f, 1.0f));
  light.setIntensity(2.0f);
  light.setSpecularColor(Color(0.25f, 0.5f, 0.75f, 1.0f));
  light.setPosition(Vector(1.0f, 2.0f, 3.0f));
  light.setAttenuation(1.0f, 0.5f, 0.25f);
  light.setEnabled(true);
  const D3DLIGHT8& sent = device().lights[0];
  EXPECT_EQ(sent.Type, D3DLIGHT_POINT);
  EXPECT_FLOAT_EQ(sent.Diffuse.r, 2.0f);
  EXPECT_FLOAT_EQ(sent.Diffuse.g, 1.0f);
  EXPECT_FLOAT_EQ(sent.Diffuse.b, 0.0f);
  EXPECT_FLOAT_EQ(sent.Diffuse.a, 1.0f);
  EXPECT_FLOAT_EQ(sent.Specular.b, 0.75f);
  EXPECT_FLOAT_EQ(sent.Ambient.r, 0.0f);
  EXPECT_FLOAT_EQ(sent.Position.z, 3.0f);
  EXPECT_FLOAT_EQ(sent.Attenuation1, 0.5f);
  // The test sets neither cone value, yet a point light is expected to send 1.0 for both.
  EXPECT_FLOAT_EQ(sent.Phi, 1.0f);
  EXPECT_FLOAT_EQ(sent.Falloff, 1.0f);
  // The range is compared bit for bit, since a float comparison would also accept neighbouring
  // values.
  uint32_t rangeBits;
  std::memcpy(&rangeBits, &sent.Range, sizeof rangeBits);
  EXPECT_EQ(rangeBits, 0x5F7FFFFFu);
}

// The spot light takes index 0 and the directional one index 1. The inner angle arrives as Theta
// and the outer as Phi, both unscaled.
TEST_F(LightTest, SpotAndDirectionalLightsCarryTheirGeometry) {
  SpotLight spot(renderer.get());
  spot.setDirection(Vector(0.0f, -1.0f, 0.0f));
  spot.setInnerAngle(0.25f);
  spot.setOuterAngle(0.5f);
  spot.setEnabled(true);
  EXPECT_EQ(device().lights[0].Type, D3DLIGHT_SPOT);
  EXPECT_FLOAT_EQ(device().lights[0].Direction.y, -1.0f);
  EXPECT_FLOAT_EQ(device().lights[0].Theta, 0.25f);
  EXPECT_FLOAT_EQ(device().lights[0].Phi, 0.5f);
  DirectionalLight sun(renderer.get());
  sun.setEnabled(true);
  EXPECT_EQ(device().lights[1].Type, D3DLIGHT_DIRECTIONAL);
  // No direction has been set yet, so this checks the default, which has x at 1.
  EXPECT_FLOAT_EQ(device().lights[1].Direction.x, 1.0f);
  EXPECT_FLOAT_EQ(device().lights[1].Position.x, 0.0f);
  // Every setter resends the whole light: one SetLight per change.
  int before = log().count("SetLight");
  sun.setDirection(Vector(0.0f, 0.0f, 1.0f));
  EXPECT_EQ(log().count("SetLight"), before + 1);
  EXPECT_FLOAT_EQ(device().lights[1].Direction.z, 1.0f);
}

// An ambient light uses no device light slot, hence the zero counts for SetLight and LightEnable.
// Its colour reaches the render state unscaled despite the 0.5 intensity, and switching it off
// leaves the state at 0.
TEST_F(LightTest, AmbientLightSetsTheAmbientStateWithoutItsIntensity) {
  AmbientLight ambient(renderer.get(), Color(0.2f, 0.2f, 0.2f, 1.0f));
  ambient.setIntensity(0.5f);
  ambient.setEnabled(true);
  EXPECT_EQ(static_cast<uint32_t>(renderer->getRenderState(RenderStateId::ambient)), Color(0.2f, 0.2f, 0.2f, 1.0f).toARGB());
  EXPECT_EQ(log().count("SetLight"), 0);
  ambient.setEnabled(false);
  EXPECT_EQ(renderer->getRenderState(RenderStateId::ambient), 0);
  EXPECT_EQ(log().count("LightEnable"), 0);
}

// The setters still update the stored values, which the getters return while nothing reaches the
// device.
TEST_F(LightTest, ASwitchedOffLightStoresChangesAndSendsNothing) {
  PointLight light(renderer.get());
  light.setColor(Color(0.5f, 0.5f, 0.5f, 1.0f));
  light.setIntensity(3.0f);
  EXPECT_TRUE(log().calls.empty());
  EXPECT_FLOAT_EQ(light.getIntensity(), 3.0f);
  EXPECT_FLOAT_EQ(light.getColor().r, 0.5f);
}

TEST_F(LightTest, DestroyingAnEnabledLightFreesItsIndex) {
  {
    // The inner scope destroys the light while it is still enabled, so its destructor has to
    // switch index 0 off and free it for the next light.
    PointLight first(renderer.get());
    first.setEnabled(true);
  }
  EXPECT_FALSE(device().lightsEnabled[0]);
  PointLight second(renderer.get());
  second.setEnabled(true);
  EXPECT_EQ(second.getLightIndex(), 0);
}

TEST_F(LightTest, RendererSwitchesAndResendsEveryLight) {
  PointLight a(renderer.get());
  PointLight b(renderer.get());
  a.setEnabled(true);
  b.setEnabled(true);
  int before = log().count("SetLight");
  // With two lights enabled, the update adds exactly two SetLight calls.
  renderer->updateLights();
  EXPECT_EQ(log().count("SetLight"), before + 2);
  renderer->disableLights();
  // Disabling through the renderer also changes the lights' own state, not just the device's.
  EXPECT_FALSE(a.isEnabled());
  EXPECT_FALSE(b.isEnabled());
  EXPECT_FALSE(device().lightsEnabled[0]);
  EXPECT_FALSE(device().lightsEnabled[1]);
}

TEST_F(LightTest, MaterialIsKeptAndSent) {
  DeviceMaterial m;
  m.diffuse = Color(1.0f, 0.5f, 0.25f, 1.0f);
  m.emissive = Color(0.0f, 0.0f, 1.0f, 0.5f);
  m.power = 8.0f;
  renderer->setMaterial(m);
  EXPECT_FLOAT_EQ(device().material.Diffuse.g, 0.5f);
  EXPECT_FLOAT_EQ(device().material.Emissive.a, 0.5f);
  // Ambient is never assigned here, so its alpha of 1.0 comes from the material's defaults.
  EXPECT_FLOAT_EQ(device().material.Ambient.a, 1.0f);
  EXPECT_FLOAT_EQ(device().material.Power, 8.0f);
  EXPECT_FLOAT_EQ(renderer->getMaterial().diffuse.b, 0.25f);
}

}  // namespace
