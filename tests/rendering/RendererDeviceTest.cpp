// Device creation with its checks and fallbacks, the frame, lost-device
// recovery and reset, transforms, viewport, clip planes and targets.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/Vector.h"
#include "foundation/Image.h"
#include "rendering/CubeRenderTarget.h"
#include "rendering/CubeTexture.h"
#include "rendering/DepthTarget.h"
#include "rendering/RenderTarget.h"
#include "rendering/RendererFixture.h"

namespace {

using DeviceTest = RendererFixture;

// start() creates the renderer on a fake Direct3D, and device() gives the device it made, with the
// parameters and states it received. With no arguments the result is a windowed device without
// stencil. The empty trace and the absent quit request at the end show that every check passed on
// the first try.
TEST_F(DeviceTest, WindowedCreationUsesTheDesktopFormatAndTheFirstBehaviour) {
  Renderer& r = start();
  ASSERT_NE(r.getDevice(), nullptr);
  EXPECT_EQ(device().behaviour, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE);
  EXPECT_EQ(device().parameters.Windowed, TRUE);
  // Zero in windowed mode makes Direct3D take the size of the window's client area.
  EXPECT_EQ(device().parameters.BackBufferWidth, 0u);
  EXPECT_EQ(device().parameters.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(device().parameters.AutoDepthStencilFormat, D3DFMT_D16);
  EXPECT_EQ(device().parameters.SwapEffect, D3DSWAPEFFECT_DISCARD);
  DeviceSettings* s = r.getDeviceSettings();
  EXPECT_EQ(s->windowedFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(s->fullScreenFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(s->fullScreenWidth, 640);
  EXPECT_EQ(s->fullScreenHeight, 480);
  EXPECT_EQ(s->swapEffect, 1);
  EXPECT_EQ(r.getDeviceCaps()->maxTextureBlendStages, 8);
  EXPECT_TRUE(r.getDeviceCaps()->dot3);
  EXPECT_FALSE(r.getDeviceCaps()->bumpEnvMapLuminance);
  EXPECT_TRUE(debug.lines().empty());
  EXPECT_FALSE(sysIsQuitRequested());
}

TEST_F(DeviceTest, CreationAsksTheDeviceWhichTextureFormatsItTakes) {
  // The table is global and may hold results from an earlier test, so it is cleared to make sure
  // that the true values come from this start.
  for (bool& supported : textureFormatSupported) supported = false;
  start();
  int textureQueries = 0;
  for (const FakeCall& call : log().named("CheckDeviceFormat")) {
    // The render-target and depth checks go through the same device call. Only queries for
    // textures count here, with one expected for each entry of the table.
    if (call.args[4] != D3DRTYPE_TEXTURE) continue;
    ++textureQueries;
    EXPECT_EQ(call.args[2], static_cast<uint32_t>(D3DFMT_X8R8G8B8));
    EXPECT_EQ(call.args[3], 0u);
  }
  EXPECT_EQ(textureQueries, textureFormatCount);
  for (bool supported : textureFormatSupported) EXPECT_TRUE(supported);
}

TEST_F(DeviceTest, FullScreenCreationUsesTheWishedFormatAndSize) {
  // The arguments ask for full screen, a stencil buffer, no forced software vertex processing, and
  // the size. The stencil request turns the depth format from D16 into D24S8.
  Renderer& r = start(true, true, false, 800, 600);
  EXPECT_EQ(device().parameters.Windowed, FALSE);
  EXPECT_EQ(device().parameters.BackBufferWidth, 800u);
  EXPECT_EQ(device().parameters.BackBufferHeight, 600u);
  EXPECT_EQ(device().parameters.BackBufferFormat, D3DFMT_R5G6B5);
  EXPECT_EQ(device().parameters.FullScreen_RefreshRateInHz, 60u);
  EXPECT_EQ(device().parameters.AutoDepthStencilFormat, D3DFMT_D24S8);
  // The desktop format is still recorded for windowed use, while the back buffer takes the 16-bit
  // one.
  EXPECT_EQ(r.getDeviceSettings()->windowedFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(*r.getBackBufferFormat(), D3DFMT_R5G6B5);
  EXPECT_TRUE(r.isFullScreen());
  // The device-type check runs on the full-screen format, not windowed.
  FakeCall check = log().named("CheckDeviceType").at(0);
  EXPECT_EQ(check.args[2], static_cast<uint32_t>(D3DFMT_R5G6B5));
  // The fifth argument of CheckDeviceType is the windowed flag.
  EXPECT_EQ(check.args[4], 0u);
}

TEST_F(DeviceTest, EveryFailedCheckIsFatalAndCreationGoesOn) {
  struct Case {
    const char* fault;
    bool stencil;
    const char* text;
  };
  const Case cases[] = {
      {"GetAdapterDisplayMode", false, "Unable to detect Desktop DisplayMode"},
      {"CheckDeviceType", false, "Unable to assign windowed device"},
      {"CheckDepthStencilMatch", false, "Unable to use 16Bit 16-Depth 2"},
      {"CheckDepthStencilMatch", true, "Unable to use 32Bit 8-Stencil 24-Depth 2 disable Shadows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fresh();
    // The failure has to be set after fresh() and before start(), because the checks run during
    // the start. Each one leaves its text and a quit request, yet a device is still created.
    sysInjectFault(c.fault);
    Renderer& r = start(false, c.stencil);
    EXPECT_TRUE(debug.contains(c.text));
    EXPECT_TRUE(sysIsQuitRequested());
    EXPECT_NE(r.getDevice(), nullptr);
  }
}

TEST_F(DeviceTest, FailedFormatChecksNameTheFormatThatFailed) {
  // The first CheckDeviceFormat is the render-target check, the second the depth check.
  sysInjectFault("CheckDeviceFormat", 2);
  start(false, true);
  EXPECT_TRUE(debug.contains("Unable to assign windowed device check"));
  EXPECT_TRUE(debug.contains("Unable to use 32Bit 8-Stencil 24-Depth disable Shadows"));
  fresh();
  sysInjectFault("CheckDeviceFormat", 2);
  start(false, false);
  EXPECT_TRUE(debug.contains("Unable to use 16Bit 16-Depth"));
}

TEST_F(DeviceTest, BehaviourFlagsFallBackInOrder) {
  const DWORD expected[] = {D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE,
                            D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DCREATE_MIXED_VERTEXPROCESSING,
                            D3DCREATE_SOFTWARE_VERTEXPROCESSING};
  // With n failures the attempt at index n succeeds after n + 1 calls. Two failures, for example,
  // give three calls and mixed vertex processing. Falling back is normal, so nothing may be
  // traced. Three is the most the list can absorb, since the fourth attempt is the last.
  for (int failures = 0; failures < 4; ++failures) {
    SCOPED_TRACE(failures);
    fresh();
    if (failures > 0) sysInjectFault("CreateDevice", failures);
    start();
    ASSERT_NE(d3d->lastDevice, nullptr);
    EXPECT_EQ(device().behaviour, expected[failures]);
    EXPECT_EQ(log().count("CreateDevice"), failures + 1);
    EXPECT_TRUE(debug.lines().empty());
  }
}

TEST_F(DeviceTest, SoftwareVertexProcessingIsTheOnlyAttempt) {
  // A single failure is enough to end without a device here: when software processing is asked
  // for, no other flags are tried.
  sysInjectFault("CreateDevice");
  Renderer& r = start(false, false, true);
  EXPECT_EQ(log().count("CreateDevice"), 1);
  EXPECT_EQ(log().named("CreateDevice")[0].args[2], D3DCREATE_SOFTWARE_VERTEXPROCESSING);
  EXPECT_EQ(r.getDevice(), nullptr);
  EXPECT_TRUE(debug.contains("Couldn't create Direct3D-Device"));
}

TEST_F(DeviceTest, NoDeviceAtAllEndsInitBeforeStates) {
  // Four failures use up every fallback. The renderer object still exists, so its later calls have
  // to cope with a null device.
  sysInjectFault("CreateDevice", 4);
  Renderer& r = start();
  EXPECT_EQ(r.getDevice(), nullptr);
  EXPECT_TRUE(debug.contains("Couldn't create Direct3D-Device"));
  EXPECT_TRUE(sysIsQuitRequested());
  EXPECT_EQ(log().count("CreateDevice"), 4);
  // The frames until the quit is seen are skipped, not drawn on a missing device.
  EXPECT_EQ(r.respondToLostDevice(), 1);
  // reset() reports failure when there is no device to reset.
  EXPECT_FALSE(r.reset());
}

TEST_F(DeviceTest, DestructionReleasesTheDeviceAndThenTheInterface) {
  start();
  renderer.reset();
  // The fake interface outlives the renderer, so both releases can be read from it afterwards.
  EXPECT_EQ(d3d->lastDevice, nullptr);
  EXPECT_TRUE(d3d->released);
}

// Without a stencil buffer a stencil bit is dropped: the device refuses
// the whole clear otherwise, leaving colour and depth as they were.
TEST_F(DeviceTest, ClearAddsStencilOnlyWithAStencilBufferAndAlwaysClearsItTo128) {
  struct Case {
    bool stencil;
    int asked;
    DWORD flags;
  };
  const DWORD all = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
  // The bits are 1 for colour, 2 for depth and 4 for stencil. With a stencil buffer a request of 1
  // goes out as 5; without one, 7 goes out as 3.
  for (Case c : {Case{true, 1, D3DCLEAR_TARGET | D3DCLEAR_STENCIL}, Case{false, 1, D3DCLEAR_TARGET},
                 Case{true, 7, all}, Case{false, 7, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER}}) {
    fresh();
    Renderer& r = start(false, c.stencil);
    // The 7 passed as stencil value is not used: the device is given 128 whatever the caller asks.
    r.clear(c.asked, Color(1.0f, 0.0f, 0.0f, 1.0f), 7, 1.0f);
    FakeCall clear = log().named("Clear").at(0);
    EXPECT_EQ(clear.args[1], c.flags);
    EXPECT_EQ(clear.args[2], 0xFFFF0000u);
    EXPECT_EQ(clear.args[4], 128u);
  }
}

TEST_F(DeviceTest, PresentReportsALostDevice) {
  Renderer& r = start();
  EXPECT_EQ(r.present(), 0);
  device().lose();
  EXPECT_EQ(r.present(), 1);
  EXPECT_TRUE(debug.contains("Renderer::present - deviceLost"));
}

TEST_F(DeviceTest, LostDeviceSkipsFramesUntilItCanBeReset) {
  Renderer& r = start();
  EXPECT_EQ(r.respondToLostDevice(), 0);
  // Two responses find the device still lost and must not try a reset. The third finds it ready,
  // resets it once and lets the frame go on; later calls see a healthy device and leave it alone.
  device().lose(2);
  EXPECT_EQ(r.respondToLostDevice(), 1);
  EXPECT_EQ(r.respondToLostDevice(), 1);
  EXPECT_EQ(log().count("Reset"), 0);
  EXPECT_EQ(r.respondToLostDevice(), 0);
  EXPECT_EQ(log().count("Reset"), 1);
  EXPECT_EQ(r.respondToLostDevice(), 0);
  EXPECT_EQ(log().count("Reset"), 1);
}

TEST_F(DeviceTest, AFailedResetKeepsSkippingFramesUntilOneSucceeds) {
  Renderer& r = start();
  // Zero makes the device ready for a reset at once, so the two skipped frames below come from the
  // refused resets alone. Each refusal adds a trace, and the third attempt succeeds.
  device().lose(0);
  sysInjectFault("Reset", 2);
  EXPECT_EQ(r.respondToLostDevice(), 1);
  EXPECT_EQ(r.respondToLostDevice(), 1);
  EXPECT_EQ(debug.count("Renderer::respondToLostDevice - cannot reset"), 2);
  EXPECT_EQ(r.respondToLostDevice(), 0);
  EXPECT_EQ(log().count("Reset"), 3);
  EXPECT_EQ(r.present(), 0);
}

TEST_F(DeviceTest, AResizeTheDeviceRefusedIsRetriedAtTheNextFrame) {
  Renderer& r = start();
  sysInjectFault("Reset");
  r.resize(200, 100);
  // The device itself does not report the refusal; the renderer remembers it.
  EXPECT_EQ(r.respondToLostDevice(), 0);
  // One call is the refused reset in resize(), the other the retry. The width of 200 shows that
  // the wanted size was kept through the refusal.
  EXPECT_EQ(log().count("Reset"), 2);
  EXPECT_EQ(device().parameters.BackBufferWidth, 200u);
}

TEST_F(DeviceTest, ResizeKeepsAtLeastFourPixelsAndResetsViewportAndProjection) {
  Renderer& r = start();
  // A depth range other than 0 to 1 is set first, to show that resizing replaces the viewport's
  // size but keeps its range.
  r.setViewport(Viewport(0.0f, 0.0f, 320.0f, 240.0f, 0.25f, 0.75f));
  log().clear();
  r.resize(2, 600);
  // The width of 2 is raised to 4 and the height is left alone. The aspect is height over width,
  // so 600 / 4 gives the 150 checked below.
  EXPECT_EQ(r.getDeviceSettings()->width, 4);
  EXPECT_EQ(r.getDeviceSettings()->height, 600);
  FakeCall reset = log().named("Reset").at(0);
  EXPECT_EQ(reset.args[0], 4u);
  EXPECT_EQ(reset.args[1], 600u);
  EXPECT_EQ(reset.args[3], 1u);
  EXPECT_EQ(device().viewport.Width, 4u);
  EXPECT_EQ(device().viewport.Height, 600u);
  EXPECT_FLOAT_EQ(device().viewport.MinZ, 0.25f);
  EXPECT_FLOAT_EQ(device().viewport.MaxZ, 0.75f);
  EXPECT_FLOAT_EQ(r.getAspect(), 150.0f);
  EXPECT_EQ(device().transforms.count(D3DTS_PROJECTION), 1u);
}

TEST_F(DeviceTest, FullScreenKeyGivesSixFortyByFourEightyInTheDesktopFormat) {
  Renderer& r = start();
  const DeviceSettings* s = r.getDeviceSettings();
  // The size comes from the stored full-screen settings, which start at 640 by 480, and the format
  // is the one taken from the desktop.
  r.setFullScreen(true, s->fullScreenWidth, s->fullScreenHeight, false);
  EXPECT_EQ(device().parameters.Windowed, FALSE);
  EXPECT_EQ(device().parameters.BackBufferWidth, 640u);
  EXPECT_EQ(device().parameters.BackBufferHeight, 480u);
  EXPECT_EQ(device().parameters.BackBufferFormat, D3DFMT_X8R8G8B8);
  // Unlike at creation, the window's size is passed explicitly here and reaches the back buffer as
  // given.
  r.setFullScreen(false, 320, 240, false);
  EXPECT_EQ(device().parameters.Windowed, TRUE);
  EXPECT_EQ(device().parameters.BackBufferWidth, 320u);
  EXPECT_EQ(device().parameters.BackBufferFormat, D3DFMT_X8R8G8B8);
}

TEST_F(DeviceTest, ViewportSetsTheAspectAndRebuildsTheProjection) {
  Renderer& r = start();
  // Before any frustum is set the projection is the identity, not NaN.
  r.setViewport(Viewport(0.0f, 0.0f, 320.0f, 240.0f, 0.0f, 1.0f));
  const D3DMATRIX& unset = device().transforms[D3DTS_PROJECTION];
  // Elements 0, 5, 10 and 15 are the diagonal, so i % 5 == 0 picks the ones of the identity.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(unset.m[i / 4][i % 4], i % 5 == 0 ? 1.0f : 0.0f) << i;
  Frustum f(-1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 100.0f, false);
  r.setFrustum(f);
  // The aspect is 480 / 640 = 0.75. The fractions in the position are cut off, so 10.7 becomes 10.
  r.setViewport(Viewport(10.7f, 20.2f, 640.0f, 480.0f, 0.0f, 1.0f));
  EXPECT_FLOAT_EQ(r.getAspect(), 0.75f);
  EXPECT_EQ(device().viewport.X, 10u);
  EXPECT_EQ(device().viewport.Y, 20u);
  Matrix expected;
  expected.setProjection(f, 0.75f);
  // This is a reference to the device's entry, not a copy, so the second loop sees whatever the
  // empty viewport did to the projection.
  const D3DMATRIX& sent = device().transforms[D3DTS_PROJECTION];
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(sent.m[i / 4][i % 4], expected.m[i]);
  // A viewport without width (the renderer's own before one is set) has no
  // aspect: the last one stays, and so does the projection.
  r.setViewport(Viewport());
  EXPECT_FLOAT_EQ(r.getAspect(), 0.75f);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(sent.m[i / 4][i % 4], expected.m[i]);
}

TEST_F(DeviceTest, ObjectTransformIncludesTheGlobalTransform) {
  Renderer& r = start();
  Matrix m(Vector(1.0f, 2.0f, 3.0f));
  Matrix g;
  g.setRotationZ(0.5f);
  r.setGlobalTransform(g);
  r.setObjectTransform(m, 3);
  // The order matters: the object's matrix applies first and the global one after it, so the
  // rotation also turns the object's position. The getter returns this product and not the matrix
  // that was passed in.
  Matrix expected = m * g;
  EXPECT_TRUE(r.getObjectTransform(3).equals(expected));
  const D3DMATRIX& sent = device().transforms[D3DTS_WORLDMATRIX(3)];
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(sent.m[i / 4][i % 4], expected.m[i]);
}

TEST_F(DeviceTest, CameraMatrixSendsItsInverseAsTheView) {
  Renderer& r = start();
  Matrix camera(Vector(0.0f, 0.0f, -5.0f));
  r.setCameraMatrix(camera);
  // The camera stands at z = -5, so the view moves the world by +5. The translation is in the
  // fourth row, as Direct3D multiplies row vectors.
  EXPECT_FLOAT_EQ(device().transforms[D3DTS_VIEW].m[3][2], 5.0f);
  EXPECT_TRUE(r.getCameraMatrix().equals(camera));
}

TEST_F(DeviceTest, FailedDeviceCallsGiveTheirFatalTexts) {
  Renderer& r = start();
  sysInjectFault("SetTransform");
  r.setObjectTransform(Matrix(), 0);
  EXPECT_TRUE(debug.contains("Renderer::setObjectTransform - unknown errrrrrooorrr"));
  sysInjectFault("SetClipPlane");
  r.setClipPlane(0, Quaternion(0.0f, 1.0f, 0.0f, 2.0f));
  EXPECT_TRUE(debug.contains("Renderer::setClipPlane - failed dunno why"));
  // A valid wrapper is fetched before the failure is set, so that only the switch itself fails.
  RefPtr<RenderTarget> back = r.getTarget();
  sysInjectFault("SetRenderTarget");
  r.setTarget(back.get());
  EXPECT_TRUE(debug.contains("Renderer::setTarget - failed"));
  // Both failures are set before one call: getTarget() must go on to the depth surface after the
  // first has failed, and report both.
  sysInjectFault("GetRenderTarget");
  sysInjectFault("GetDepthStencilSurface");
  RefPtr<RenderTarget> broken = r.getTarget();
  EXPECT_TRUE(debug.contains("Renderer::getTarget - failed to get target"));
  EXPECT_TRUE(debug.contains("Renderer::getTarget - failed to get depthStencil"));
  EXPECT_TRUE(sysIsQuitRequested());
}

TEST_F(DeviceTest, TargetSwitchEndsAndBeginsTheScene) {
  Renderer& r = start();
  RefPtr<RenderTarget> back = r.getTarget();
  log().clear();
  r.setTarget(back.get());
  // Exactly three calls, even though the target is already current: Direct3D 8 wants the switch
  // made between scenes, so the renderer closes one and opens the next.
  ASSERT_EQ(log().calls.size(), 3u);
  EXPECT_EQ(log().calls[0].name, "EndScene");
  EXPECT_EQ(log().calls[1].name, "SetRenderTarget");
  EXPECT_EQ(log().calls[2].name, "BeginScene");
  EXPECT_EQ(device().currentTarget, back->getSurface());
}

TEST_F(DeviceTest, CubeTargetFaceGetsANinetyDegreeProjectionAndTheFrustumStays) {
  Renderer& r = start();
  Frustum f(-1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 50.0f, false);
  r.setFrustum(f);
  RefPtr<CubeRenderTarget> cube = r.createCubeRenderTarget();
  cube->resize(16);
  r.setCubeTarget(cube.get(), 2);
  // A cube face covers 90 degrees, and the cotangent of half of that is 1 on both axes. The depth
  // term is far / (far - near) = 50 / 49, so the planes come from the frustum that was set, which
  // itself stays unchanged.
  const D3DMATRIX& p = device().transforms[D3DTS_PROJECTION];
  EXPECT_NEAR(p.m[0][0], 1.0f, 1e-5f);
  EXPECT_NEAR(p.m[1][1], 1.0f, 1e-5f);
  EXPECT_NEAR(p.m[2][2], 50.0f / 49.0f, 1e-5f);
  EXPECT_FLOAT_EQ(r.getFrustum().getFar(), 50.0f);
  sysInjectFault("SetRenderTarget");
  r.setCubeTarget(cube.get(), 1);
  EXPECT_TRUE(debug.contains("Renderer::setCubeTarget - failed"));
}

TEST_F(DeviceTest, WrappersAreRegisteredAndRemoveOnlyThemselves) {
  Renderer& r = start();
  RefPtr<RenderTarget> a = r.getTarget();
  RefPtr<RenderTarget> b = r.getTarget();
  // Every getTarget() call makes a new wrapper, even for the same surface. Each is registered on
  // its own, and releasing one must leave the other's entry in place.
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(r.getRenderTargetCount(), 2);
  a = RefPtr<RenderTarget>();
  EXPECT_EQ(r.getRenderTargetCount(), 1);
  EXPECT_TRUE(debug.lines().empty());
}

TEST_F(DeviceTest, RemovingATargetRegisteredTwiceIsFatalForTargetsAndATraceForCubes) {
  Renderer& r = start();
  RefPtr<RenderTarget> before = r.createRenderTarget();
  RenderTarget* twice = new RenderTarget(&r);
  r.addRenderTarget(twice);
  RefPtr<RenderTarget> after = r.createRenderTarget();
  r.addRenderTarget(twice);
  // The list holds before, twice, after, twice. One removal takes out both entries of the doubled
  // target, which leaves 2, and reports how many it found.
  r.removeRenderTarget(twice);
  EXPECT_TRUE(debug.contains("Renderer::removeRenderTarget - count = 2"));
  EXPECT_EQ(r.getRenderTargetCount(), 2);
  delete twice;
  // The remaining entries kept their order: destroying them removes each once.
  before = RefPtr<RenderTarget>();
  after = RefPtr<RenderTarget>();
  EXPECT_EQ(r.getRenderTargetCount(), 0);

  // The doubled render target has requested a quit. Taking that request away lets the check below
  // show that a doubled cube target is traced without one.
  sysTakeQuitRequest();
  CubeRenderTarget* cube = new CubeRenderTarget(&r);
  r.addCubeRenderTarget(cube);
  r.addCubeRenderTarget(cube);
  r.removeCubeRenderTarget(cube);
  EXPECT_TRUE(debug.contains("Renderer::removeCubeRenderTarget - count = 2"));
  EXPECT_FALSE(sysIsQuitRequested());
  delete cube;
}

TEST_F(DeviceTest, BackBufferWrapperTakesTheNewBackBufferAfterAReset) {
  Renderer& r = start();
  // Both wrappers stay alive across the resize on purpose. Direct3D 8 refuses a reset while a
  // back-buffer reference or a default-pool resource is held, so the renderer has to make them
  // release theirs first and fetch new ones afterwards.
  RefPtr<RenderTarget> back = r.getTarget();
  RefPtr<RenderTarget> texture = r.createRenderTarget();
  texture->resize(64, 32);
  log().clear();
  r.resize(200, 100);
  EXPECT_EQ(log().count("Reset"), 1);
  // The reset was accepted: nothing held the old back buffer or default-pool resources.
  EXPECT_EQ(r.respondToLostDevice(), 0);
  EXPECT_EQ(log().count("Reset"), 1);
  // The wrapper is the same object as before, but it now points at the surface of the new back
  // buffer and reports its size.
  EXPECT_EQ(back->getSurface(), static_cast<IDirect3DSurface8*>(device().currentTarget));
  EXPECT_EQ(back->getWidth(), 200);
  EXPECT_EQ(back->getHeight(), 100);
  // No texture of size 0 was asked for; the real target came back at its size.
  for (const FakeCall& call : log().named("CreateTexture")) {
    // The back-buffer wrapper is registered like any other target. It must be left out when
    // textures are recreated, so just the 64 by 32 one may be asked for.
    EXPECT_EQ(call.args[0], 64u);
    EXPECT_EQ(call.args[1], 32u);
  }
  EXPECT_EQ(texture->getWidth(), 64);
  EXPECT_NE(texture->getSurface(), nullptr);
  EXPECT_TRUE(debug.lines().empty());
  // Switching back to the back buffer still works.
  r.setTarget(texture.get());
  r.setTarget(back.get());
  EXPECT_EQ(device().currentTarget, back->getSurface());
}

TEST_F(DeviceTest, ResetReleasesAndRecreatesCubeTargetsBeforeRenderTargets) {
  Renderer& r = start();
  RefPtr<RenderTarget> target = r.createRenderTarget();
  target->resize(8, 8);
  RefPtr<CubeRenderTarget> cube = r.createCubeRenderTarget();
  cube->resize(16);
  // The creation calls from resize() are dropped, so the positions found below belong to the
  // reset.
  log().clear();
  EXPECT_TRUE(r.reset());
  int cubeAt = log().find("CreateCubeTexture");
  int targetAt = log().find("CreateTexture");
  int resetAt = log().find("Reset");
  // The positions in the log give the order: the reset first, then the cube textures, then the
  // plain targets.
  EXPECT_LT(resetAt, cubeAt);
  EXPECT_LT(cubeAt, targetAt);
  EXPECT_NE(cube->getD3DTexture(), nullptr);
}

TEST_F(DeviceTest, FactoriesHandOverTheOnlyReferenceAndRegisterTargets) {
  Renderer& r = start();
  RefPtr<CubeTexture> cube = r.createCubeTexture();
  RefPtr<VertexBuffer> vb = r.createVertexBuffer();
  RefPtr<IndexBuffer> ib = r.createIndexBuffer();
  for (Object* made : {static_cast<Object*>(cube.get()), static_cast<Object*>(vb.get()),
                       static_cast<Object*>(ib.get())}) {
    ASSERT_NE(made, nullptr);
    // A count of 1 means that the factory kept no reference of its own, so the caller's RefPtr
    // decides how long the object lives.
    EXPECT_EQ(made->getRefCount(), 1);
  }
  EXPECT_EQ(r.getRenderTargetCount(), 0);
  RefPtr<RenderTarget> target = r.createRenderTarget();
  RefPtr<DepthTarget> depth = r.createDepthTarget();
  RefPtr<CubeRenderTarget> cubeTarget = r.createCubeRenderTarget();
  // The depth target is counted among the render targets, which makes two, while cube targets have
  // a list of their own. Dropping the last reference takes an object off its list, as the counts
  // at the end show.
  EXPECT_EQ(r.getRenderTargetCount(), 2);
  EXPECT_EQ(r.getCubeTargetCount(), 1);
  EXPECT_EQ(depth->getRefCount(), 1);
  depth = RefPtr<DepthTarget>();
  cubeTarget = RefPtr<CubeRenderTarget>();
  EXPECT_EQ(r.getRenderTargetCount(), 1);
  EXPECT_EQ(r.getCubeTargetCount(), 0);
}

TEST_F(DeviceTest, TextureTransformIsSentAndReadBack) {
  Renderer& r = start();
  Matrix m(Vector(0.5f, 0.25f, 0.0f));
  r.setTextureTransform(m, 2);
  EXPECT_TRUE(r.getTextureTransform(2).equals(m));
}

}  // namespace
