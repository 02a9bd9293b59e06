// What the effects of the demo scenes leave behind in the renderer: the
// states, write gates, clip-plane bits, mirroring and frustum they touch;
// and the mirrored object's mends (an empty object draws nothing, the gates
// are left as found).
#include "EffectDrawers.h"

namespace {

// Renders effects one pass at a time on the drawer fixture's renderer, then compares the
// renderer's states with what was there before or with fixed values. A test first makes its effect
// and updates it, opens a scene bracket, presets the states it wants to watch, and only then
// draws. Where an effect ought to draw, the draw count must be above zero, since an effect that
// drew nothing would also leave the states untouched.
class EffectStateTest : public DrawerFixture {
 public:
  // Renders in one pass inside a scene bracket; the device draws counted.
  uint64_t draw(Effect& effect, int passFlags) {
    // The counters are reset right before the render, so the count returned covers this one call
    // and nothing drawn earlier in the same scene bracket.
    d3d8ResetStatistics();
    effect.render(nullptr, passFlags);
    return d3d8GetStatistics().drawCalls;
  }
  int state(int id) const { return renderer->getRenderState(id); }
};

TEST_F(EffectStateTest, AMirroredObjectThatFailedToLoadDrawsNothing) {
  picture("TRONIC", Color(1, 1, 1, 1));
  Effect12 mirrored(renderer.get());
  mirrored.init("noSuchObject");
  mirrored.update(0.5);
  renderer->beginScene();
  // Preset to a nonzero value so that a render which clears or rewrites the clip planes before
  // finding it has no object would show up below.
  renderer->setRenderState(RenderStateId::clipPlanes, 1);
  EXPECT_EQ(draw(mirrored, 1), 0u);
  EXPECT_EQ(state(RenderStateId::clipPlanes), 1);
  EXPECT_EQ(state(RenderStateId::cullMode), RenderStateValue::cullCounterClockwise);
  EXPECT_TRUE(renderer->isRenderStateEnabled(RenderStateId::lighting));
  renderer->endScene();
}

TEST_F(EffectStateTest, AMirroredObjectLeavesTheGatesAsItFoundThem) {
  RefPtr<Effect> mirrored = drawers::mirroredObject(*this);
  mirrored->update(0.5);
  struct Row {
    bool closedBefore;
    const char* what;
  };
  // Both starting positions are needed: an effect that simply opened the gates when done would
  // pass the first row and fail the second.
  for (const Row& row : {Row{false, "open"}, Row{true, "closed by another drawer"}}) {
    renderer->beginScene();
    for (int gate : {RenderStateId::lighting, RenderStateId::cullMode, RenderGate::textureBinding}) {
      renderer->setRenderStateEnabled(gate, !row.closedBefore);
    }
    renderer->setRenderState(RenderStateId::clipPlanes, 1);
    renderer->setMirrored(false);
    // The second pass starts from whatever the first left behind, so the checks run after each
    // pass and not once at the end.
    for (int pass : {1, 8}) {
      EXPECT_GT(draw(*mirrored, pass), 0u) << row.what;
      for (int gate : {RenderStateId::lighting, RenderStateId::cullMode, RenderGate::textureBinding}) {
        EXPECT_EQ(renderer->isRenderStateEnabled(gate), !row.closedBefore) << row.what << ", gate " << gate;
      }
      EXPECT_FALSE(renderer->isMirrored());
      EXPECT_EQ(state(RenderStateId::clipPlanes), 1) << "plane 0 is the mirror floor's";
    }
    renderer->endScene();
  }
}

TEST_F(EffectStateTest, OnlyTheObjectNamedColoramaIsLitAndEnlarged) {
  picture("TRONIC", Color(1, 1, 1, 1));
  struct Row {
    const char* name;
    bool lit;
  };
  // The name is matched whole and without regard to case: three spellings of the same word count,
  // one extra letter does not.
  const Row rows[] = {{"colorama", true}, {"COLORAMA", true}, {"ColoRama", true}, {"coloramaX", false},
                      {"dorinObj1", false}};
  for (const Row& row : rows) {
    object(row.name, drawers::cubeObject("part", 2.0f));
    Effect12 mirrored(renderer.get());
    mirrored.init(row.name);
    EXPECT_EQ(mirrored.isLit(), row.lit) << row.name;
    mirrored.update(0.0);
    // The length of the matrix's first row is the scale along x, and a rotation would not change
    // it: 3 for the enlarged object, 1 for the others.
    const float size = Vector(mirrored.getObjectPlacement().m[0], mirrored.getObjectPlacement().m[1],
                              mirrored.getObjectPlacement().m[2])
                           .length();
    EXPECT_NEAR(size, row.lit ? 3.0f : 1.0f, 1e-4f) << row.name;
    EXPECT_NEAR(mirrored.getObjectPlacement().getPosition().y, 80.0f, 1e-3f) << "0.5 (80 + 80 cos 0)";
    EXPECT_NEAR(mirrored.getMirrorFrame().m[0], 2.0f, 1e-5f);
  }
}

TEST_F(EffectStateTest, TheSphereInTheBoxPutsItsStatesBack) {
  RefPtr<Effect> sphereBox = drawers::sphereInBox(*this);
  sphereBox->update(0.7);
  renderer->beginScene();
  // Two bits are set, so losing one of them, clearing both or adding another would each fail the
  // comparison after the draw.
  renderer->setRenderState(RenderStateId::clipPlanes, 0x30);
  EXPECT_GT(draw(*sphereBox, 1), 0u);
  EXPECT_EQ(state(RenderStateId::clipPlanes), 0x30);
  EXPECT_EQ(state(RenderStateId::cullMode), RenderStateValue::cullCounterClockwise);
  EXPECT_TRUE(renderer->isRenderStateEnabled(RenderStateId::cullMode));
  EXPECT_EQ(state(RenderStateId::zWrite), RenderStateValue::on);
  EXPECT_EQ(state(RenderStateId::alphaBlend), RenderStateValue::off);
  EXPECT_EQ(state(RenderStateId::sourceBlend), RenderStateValue::blendZero);
  EXPECT_EQ(state(RenderStateId::destinationBlend), RenderStateValue::blendOne);
  EXPECT_EQ(renderer->getDeferredMode(), 1);
  renderer->endScene();
}

TEST_F(EffectStateTest, AdditiveAndFullScreenEffectsPutTheirStatesBack) {
  using namespace drawers;
  for (auto make : {tunnel, wobblingPicture, lightning, trailingStrands, sphereStrands}) {
    RefPtr<Effect> effect = make(*this);
    effect->update(0.5);
    // A copy taken before the draw: an effect that switches to an orthographic frustum for a
    // full-screen picture has to bring back the perspective one, with the same far distance.
    const Frustum before = renderer->getFrustum();
    renderer->beginScene();
    EXPECT_GT(draw(*effect, 1), 0u);
    EXPECT_EQ(state(RenderStateId::zWrite), RenderStateValue::on);
    EXPECT_EQ(state(RenderStateId::alphaBlend), RenderStateValue::off);
    EXPECT_EQ(state(RenderStateId::zFunction), RenderStateValue::compareLessEqual);
    EXPECT_EQ(renderer->getDeferredMode(), 1);
    EXPECT_FALSE(renderer->getFrustum().isOrthographic());
    EXPECT_FLOAT_EQ(renderer->getFrustum().getFar(), before.getFar());
    renderer->endScene();
  }
}

}  // namespace
