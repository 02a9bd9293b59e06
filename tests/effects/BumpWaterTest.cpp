// The two bump-mapped waters: each shows the scene drawn again into its
// reflection target, displaced by its bump map, and draws in its own passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "EffectSceneFixture.h"
#include "effects/Effect17.h"
#include "effects/Effect39.h"

namespace {

enum class Bump { flat, ramp };

class BumpWaterTest : public EffectSceneTest {
 protected:
  void SetUp() override {
    EffectSceneTest::SetUp();
    restart(128, true);
    picture("water", Color(1, 1, 1, 1));
    renderer->setFrustum(Frustum(-0.3f, -0.3f, 0.3f, 0.3f, 1.0f, 3000.0f, false));
  }

  // The height picture: flat, or rising along x by 1/15 a pixel, which
  // tilts every du/dv texel but the wrap-around columns by the same amount.
  void bumpPicture(Bump bump) {
    Image heights;
    heights.create(16, 16);
    for (int x = 0; x < 16; ++x) {
      const float grey = bump == Bump::flat ? 0.5f : static_cast<float>(x) / 15.0f;
      heights.fillRect(x, 0, 1, 16, Color(grey, grey, grey, 1));
    }
    heights.saveJPG(data.file("bump").c_str(), 100);
  }

  // Looking straight down from `eye`, the screen's top towards +z.
  void lookDownFrom(const Vector& eye) { look(eye, eye - Vector(0, 1, 0), Vector(0, 0, 1)); }

  // The part's scene: two boxes, the effect after them on the main passes;
  // the reflection pass starts from black.
  void useScene(Effect& water, const RefPtr<Mesh>& first, const RefPtr<Mesh>& second) {
    part.scene = [&, first, second](Renderable* requester, int passFlags) {
      if (passFlags == PassFlag::reflection) renderer->clear(1 | 2, Color(0, 0, 0, 1), 0, 1.0f);
      draw(first);
      draw(second);
      water.render(requester, passFlags);
    };
  }

  // The waters leave their textures bound after the frame; a new frame
  // unbinds them, before they go.
  void unbindStages() {
    renderer->beginScene();
    renderer->endScene();
  }

  StandInPart part;
};

// The water below the camera shows what stands above it; the bump map
// shifts the lookup by du x 0.05 of the target (137 units along z), so the
// red box ahead comes into view under the camera.
TEST_F(BumpWaterTest, TheWaterShowsTheSceneAboveItThroughTheBumpOffsets) {
  const struct {
    Bump bump;
    int centreRed;
  } rows[] = {{Bump::flat, 0}, {Bump::ramp, 128}};
  for (const auto& row : rows) {
    bumpPicture(row.bump);
    RefPtr<Effect17> water(new Effect17(renderer.get()));
    water->init();
    // Behind the camera, which looks down at the water 150 units below.
    RefPtr<Mesh> ahead = box(Vector(-300, 50, 90), Vector(300, 100, 220), Color(1, 0, 0, 1));
    RefPtr<Mesh> aside = box(Vector(-300, 50, -400), Vector(-200, 100, 400), Color(0, 1, 0, 1));
    useScene(*water, ahead, aside);
    lookDownFrom(Vector(75, 0, 0));
    part.passes.clear();
    drawFrame(Color(0, 0, 0, 1), [&] { part.render(nullptr, PassFlag::normal); });
    EXPECT_EQ(part.passes, (std::vector<int>{PassFlag::normal, PassFlag::reflection}));
    EXPECT_NEAR(red(pixel(64, 64)), row.centreRed, 12) << "bump " << static_cast<int>(row.bump);
    EXPECT_LT(green(pixel(64, 64)), 12);
    EXPECT_EQ(water->waterHeight(), -150.0f);
    unbindStages();
  }
}

// The plane mirrors the camera in y = 0: a red box above the camera shows
// in the upper half of the water, a green one under the water is cut from
// the reflection. The bump map moves the lookup down the target by
// du x the bump scale, so the red image's edge moves up the screen.
TEST_F(BumpWaterTest, ThePlaneMirrorsTheSceneAboveTheWaterThroughTheBumpOffsets) {
  const struct {
    Bump bump;
    int redAtRow56;
  } rows[] = {{Bump::flat, 128}, {Bump::ramp, 0}};
  for (const auto& row : rows) {
    bumpPicture(row.bump);
    RefPtr<Effect39> plane(new Effect39(renderer.get()));
    plane->init();
    plane->setBumpScale(0.25f);  // an edge shift of 0.14 of the screen
    RefPtr<Mesh> above = box(Vector(-500, 150, 0), Vector(500, 200, 500), Color(1, 0, 0, 1));
    RefPtr<Mesh> under = box(Vector(-500, -80, -500), Vector(500, -30, 0), Color(0, 1, 0, 1));
    useScene(*plane, above, under);
    lookDownFrom(Vector(75, 100, 0));
    part.passes.clear();
    drawFrame(Color(0, 0, 0, 1), [&] { part.render(nullptr, PassFlag::normal); });
    const char* bump = row.bump == Bump::flat ? "flat" : "ramp";
    EXPECT_NEAR(red(pixel(64, 30)), 128, 12) << bump << ": well inside the red image";
    EXPECT_NEAR(red(pixel(64, 56)), row.redAtRow56, 12) << bump << ": just above the image's edge";
    EXPECT_LT(red(pixel(64, 90)), 12) << bump;
    EXPECT_LT(green(pixel(64, 100)), 12) << bump << ": the box under the water is not reflected";
    EXPECT_EQ(renderer->getRenderState(RenderStateId::clipPlanes), 0);
    EXPECT_TRUE(renderer->isRenderStateEnabled(RenderStateId::cullMode));
    unbindStages();
  }
}

// Per pass: whether the effect draws the scene again for its reflection.
TEST_F(BumpWaterTest, EachWaterDrawsInItsOwnPassesAndTheReflectionDoesNotRecurse) {
  bumpPicture(Bump::flat);
  RefPtr<Effect17> water(new Effect17(renderer.get()));
  water->init();
  RefPtr<Effect39> plane(new Effect39(renderer.get()));
  plane->init();
  const int passes[] = {PassFlag::normal,    PassFlag::secondMain, PassFlag::reflection, PassFlag::glow,
                        PassFlag::mirrored, PassFlag::depth,      PassFlag::normal | PassFlag::cubeFace(1)};
  const struct {
    Effect* effect;
    const char* name;
    std::vector<int> drawing;
  } effects[] = {{water.get(), "water", {PassFlag::normal, PassFlag::secondMain}},
                 {plane.get(), "plane", {PassFlag::normal}}};
  for (const auto& e : effects) {
    part.scene = [&](Renderable* requester, int passFlags) { e.effect->render(requester, passFlags); };
    for (int passFlags : passes) {
      part.passes.clear();
      drawFrame(Color(0, 0, 0, 1), [&] { part.render(nullptr, passFlags); });
      const bool draws = std::find(e.drawing.begin(), e.drawing.end(), passFlags) != e.drawing.end();
      EXPECT_EQ(part.passes.size(), draws ? 2u : 1u) << e.name << " pass " << passFlags;
    }
    e.effect->setActive(false);
    part.passes.clear();
    drawFrame(Color(0, 0, 0, 1), [&] { part.render(nullptr, PassFlag::normal); });
    EXPECT_EQ(part.passes.size(), 1u) << e.name << " inactive";
  }
}

// A half-transparent red box queued in deferred mode before the water draws
// its reflection is drawn into the frame, not lost in the reflection target.
TEST_F(BumpWaterTest, WhatTheFrameQueuedBeforeTheReflectionStaysInTheFrame) {
  bumpPicture(Bump::flat);
  RefPtr<Effect17> water(new Effect17(renderer.get()));
  water->init();
  RefPtr<Effect39> plane(new Effect39(renderer.get()));
  plane->init();
  RefPtr<Mesh> glass = box(Vector(-5, 295, 40), Vector(5, 305, 41), Color(1, 0, 0, 0.5f));
  glass->getMaterial(0).blendOperation = RenderStateValue::blendAdd;
  glass->getMaterial(0).srcBlend = RenderStateValue::blendSourceAlpha;
  glass->getMaterial(0).destBlend = RenderStateValue::blendInverseSourceAlpha;
  glass->createMeshDisplay(renderer.get(), false);
  for (Effect* effect : std::initializer_list<Effect*>{water.get(), plane.get()}) {
    part.scene = [&](Renderable* requester, int passFlags) {
      if (passFlags == PassFlag::reflection) return;
      draw(glass);  // blended: queued for the end of the frame
      effect->render(requester, passFlags);
    };
    look(Vector(0, 300, 0), Vector(0, 300, 1));  // level, high above both waters
    drawFrame(Color(0, 0, 0, 1), [&] { part.render(nullptr, PassFlag::normal); });
    // Its two faces over black: 0.5, then 0.5 + 0.5 x 0.5.
    EXPECT_NEAR(red(pixel(64, 64)), 191, 8) << (effect == water.get() ? "water" : "plane");
    unbindStages();
  }
}

TEST_F(BumpWaterTest, TheBumpPatternStaysInTheWorldWhileTheQuadFollowsTheCamera) {
  bumpPicture(Bump::flat);
  RefPtr<Effect39> plane(new Effect39(renderer.get()));
  plane->init();
  const struct {
    Vector eye;
    double time;
    float u0;  // the first corner's bump coordinate: x / 5000 x 30 + (t mod 1)
    float v0;
  } rows[] = {{Vector(0, 100, 0), 0.0, 0.0f, 0.0f},
              {Vector(500, 100, -250), 0.0, 3.0f, -1.5f},
              {Vector(500, 100, -250), 2.25, 3.25f, -1.5f}};
  double advanced = 0.0;
  for (const auto& row : rows) {
    plane->update(row.time - advanced);
    advanced = row.time;
    lookDownFrom(row.eye);
    drawFrame(Color(0, 0, 0, 1), [&] { plane->render(nullptr, PassFlag::normal); });
    const TextureCoord& first = plane->getSurface()->getTextureCoordChannel(0)->getCoord(0);
    EXPECT_NEAR(first.u, row.u0, 1e-4f) << row.eye.x;
    EXPECT_NEAR(first.v, row.v0, 1e-4f) << row.eye.z;
    const TextureCoord& third = plane->getSurface()->getTextureCoordChannel(0)->getCoord(2);
    EXPECT_NEAR(third.u - first.u, 30.0f, 1e-4f);
  }
}

}  // namespace
