// The projected depth-map shadow: what the light sees is lit once more,
// what an occluder hides from it stays dark, whatever the depth buffer's
// precision.
#include "effects/Effect38.h"

#include "EffectSceneFixture.h"

namespace {

// One triangle is enough of an object here; the -1 in the index list ends its face.
const char* const kTinyObject =
    "DEF lamp Transform { children [ Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0 1 0 0 0 1 0 "
    "] } coordIndex [ 0 1 2 -1 ] } } ] }\n";

// Fixture for a part whose scene calls the effect, which in turn draws that part again from within
// the same frame.
class DepthShadowTest : public EffectSceneTest {
 protected:
  // The stencil choice decides the depth precision the shadow has to work with: 16 bits without a
  // stencil, 24 with one. The picture and the object are put in place before init runs.
  void startWith(bool stencil) {
    restart(kSize, stencil);
    picture("tolbrek", Color(1, 1, 1, 1));
    object("dorinobj1", kTinyObject);
    shadow = new Effect38(renderer.get());
    shadow->init();
  }
  // The effect is let go before the base class tears down what it was made on.
  void TearDown() override {
    shadow = nullptr;
    EffectSceneTest::TearDown();
  }

  // The light stands at (-250, 0, 0) looking along +x. A wall 150 units
  // from it, and a small box 5 units from it that hides the middle of the
  // wall from the light; both grey 0.4, unlit.
  void useScene() {
    // The box's face nearest the light is 4.5 units away and reaches 0.5 to each side, so on the
    // wall, 150 units away, its shadow reaches 0.5 / 4.5 * 150, about 16.7 units from the middle.
    wall = box(Vector(-100, -60, -60), Vector(-99, 60, 60), Color(0.4f, 0.4f, 0.4f, 1));
    occluder = box(Vector(-245.5f, -0.5f, -0.5f), Vector(-244.5f, 0.5f, 0.5f), Color(0.4f, 0.4f, 0.4f, 1));
    // This runs again for the nested depth passes. There both effect calls do nothing, which ends
    // the recursion, and only the wall and the box are drawn.
    part.scene = [this](Renderable* requester, int passFlags) {
      shadow->renderDepthMap(requester, passFlags);
      draw(wall);
      draw(occluder);
      shadow->renderProjected(requester, passFlags);
    };
    renderer->setFrustum(Frustum(-0.5f, -0.5f, 0.5f, 0.5f, 1.0f, 1000.0f, false));
    // The eye looks at the wall from the side. The box lies about 2.6 times as far sideways as
    // ahead, outside the view's half width of 0.5, so it cannot cover the wall in the picture.
    look(Vector(-200, 0, -100), Vector(-100, 0, 0));
  }

  RefPtr<Effect38> shadow;
  RefPtr<Mesh> wall;
  RefPtr<Mesh> occluder;
  StandInPart part;
};

TEST_F(DepthShadowTest, TheWallIsLitWhereTheLightSeesItAndDarkBehindTheBox) {
  const struct {
    bool stencil;
    int depthBits;
  } rows[] = {{false, 16}, {true, 24}};
  for (const auto& row : rows) {
    startWith(row.stencil);
    EXPECT_EQ(shadow->getDepthMap()->getDepthBits(), row.depthBits);
    // The z scale of the bias matrix is two to the power of the depth bits, 65536 or 16777216;
    // both are exact as floats, whichever depth format is in use.
    EXPECT_FLOAT_EQ(shadow->getShadowBias().m[10], static_cast<float>(1 << row.depthBits));
    useScene();
    part.passes.clear();
    drawFrame(Color(0, 0, 0, 1), [&] { part.render(nullptr, PassFlag::normal); });
    // One normal pass brings two further runs of the part, both with the depth flag.
    EXPECT_EQ(part.passes, (std::vector<int>{PassFlag::normal, PassFlag::depth, PassFlag::depth}));
    const struct {
      Vector at;
      int grey;  // 0.4 drawn, plus 0.4 where lit
      const char* what;
    } probes[] = {
        {Vector(-100, 0, 0), 102, "behind the box"},
        {Vector(-100, 4, 3), 102, "still in the box's shadow"},
        {Vector(-100, 40, 0), 204, "lit above the shadow"},
        {Vector(-100, 0, -40), 204, "lit beside it"},
    };
    for (const auto& p : probes) {
      EXPECT_NEAR(green(pixelAt(p.at)), p.grey, 10) << row.depthBits << " bits: " << p.what;
    }
    // Everything made on this renderer goes before the next one is made.
    shadow = nullptr;
    wall = occluder = nullptr;
  }
}

TEST_F(DepthShadowTest, OnlyTheMainPassDrawsAndTheStatesComeBack) {
  startWith(false);
  // The depth pass belongs in this list: if the effect answered it, the part would call itself
  // without end.
  const int passes[] = {PassFlag::secondMain, PassFlag::reflection, PassFlag::glow, PassFlag::mirrored,
                        PassFlag::depth, PassFlag::normal | PassFlag::cubeFace(0)};
  part.scene = [this](Renderable* requester, int passFlags) {
    shadow->renderDepthMap(requester, passFlags);
    shadow->renderProjected(requester, passFlags);
  };
  for (int passFlags : passes) {
    part.passes.clear();
    drawFrame(Color(0, 0, 0, 1), [&] { part.render(nullptr, passFlags); });
    // A single entry means that the effect did not call the part back.
    EXPECT_EQ(part.passes, std::vector<int>{passFlags}) << "pass " << passFlags;
  }
  shadow->setActive(false);
  part.passes.clear();
  drawFrame(Color(0, 0, 0, 1), [&] { part.render(nullptr, PassFlag::normal); });
  EXPECT_EQ(part.passes, std::vector<int>{PassFlag::normal}) << "inactive";

  shadow->setActive(true);
  // The scene is opened by hand so that the states can be read straight after the two calls,
  // before the scene ends.
  renderer->beginScene();
  shadow->renderDepthMap(nullptr, PassFlag::normal);
  shadow->renderProjected(nullptr, PassFlag::normal);
  // Open gates alone are not enough, because a state can be settable again and still hold a
  // leftover value; the checks after the loop therefore read the values themselves.
  for (int gate : {RenderGate::textureBinding, RenderGate::textureStates, RenderGate::deferredMode,
                   RenderStateId::colorWrite, RenderStateId::lighting, RenderStateId::zWrite}) {
    EXPECT_TRUE(renderer->isRenderStateEnabled(gate)) << "gate " << gate;
  }
  EXPECT_EQ(renderer->getRenderState(RenderStateId::colorWrite), RenderStateValue::writeAll);
  EXPECT_EQ(renderer->getRenderState(RenderStateId::alphaBlend), 0);
  EXPECT_EQ(renderer->getDeferredMode(), 1);
  EXPECT_EQ(renderer->getTextureState(0, TextureStateId::transformFlags), TextureStateValue::transformDisable);
  renderer->endScene();
}

}  // namespace
