// The two screen-space pictures of the overlay layers: the darkening spots
// (Effect16) and the mask fade-in (Effect11), on the real device layer.
#include <vector>

#include "effects/Effect11.h"
#include "effects/Effect16.h"
#include "support/DrawerFixture.h"

namespace {

// Runs two overlay effects on a test renderer and checks both their data and the frames they draw.
// Each effect is initialised before use. The spots take an intensity and then an update before
// their sprite sizes are read, and their mesh is looked at after a frame has been rendered; the
// fade-in's setProgress alone rewrites the grid's colours and coordinates. The pass flags given to
// render decide whether either effect draws at all.
class ScreenPictureEffectsTest : public DrawerFixture {
 protected:
  RefPtr<Effect16> spots() {
    RefPtr<Effect16> made(new Effect16(renderer.get()));
    made->init();
    return made;
  }
  // A mask whose left half is black and right half white, and a white
  // picture: the fade-in of the right half leads.
  RefPtr<Effect11> fadeIn() {
    paintedPicture("halfMask", 64, [](Image& image) {
      image.clear(Color(0, 0, 0, 1));
      image.fillRect(32, 0, 32, 64, Color(1, 1, 1, 1));
    });
    picture("whitePicture", Color(1, 1, 1, 1));
    RefPtr<Effect11> made(new Effect11(renderer.get()));
    made->init("whitePicture", "halfMask");
    return made;
  }
};

TEST_F(ScreenPictureEffectsTest, SpotsShowFromIntensityAboveTheirBaseSize) {
  struct Row {
    float intensity;
    bool active;
  };
  // An intensity of 5e-8 counts as none. Base sizes lie between -0.5 and -0.3, so at 0.3 the
  // effect is active though no spot has grown above zero, at 0.4 only spots with a base of -0.4 or
  // more show, the largest at 0.1, and at 1.0 all show, with sizes from 0.5 to 0.7.
  const Row rows[] = {{0.0f, false}, {5e-8f, false}, {0.3f, true}, {0.4f, true}, {1.0f, true}};
  for (const Row& row : rows) {
    RefPtr<Effect16> effect = spots();
    effect->setIntensity(row.intensity);
    effect->update(0.5);
    EXPECT_EQ(effect->isActive(), row.active) << row.intensity;
    EXPECT_EQ(effect->getTime(), row.active ? 0.5 : 0.0) << "an inactive effect's time stands";
    SpriteGroup& group = *effect->getGroup(0);
    ASSERT_EQ(group.sprites.getCount(), Effect16::kSpriteCount);
    int visible = 0;
    for (int i = 0; i < group.sprites.getCount(); ++i) {
      const Sprite& s = group.sprites[i];
      EXPECT_GE(s.baseSize, -0.5f);
      EXPECT_LE(s.baseSize, -0.3f);
      if (!row.active) continue;
      EXPECT_FLOAT_EQ(s.size, row.intensity + s.baseSize);
      if (s.size >= 0.0f) ++visible;
      if (row.intensity == 0.4f && s.size >= 0.0f) {
        EXPECT_GE(s.baseSize, -0.4f - 1e-6f);
        EXPECT_LE(s.size, 0.1f + 1e-6f);
      }
    }
    if (row.intensity <= 0.3f) {
      EXPECT_EQ(visible, 0) << row.intensity;
    }
    if (row.intensity == 1.0f) {
      EXPECT_EQ(visible, Effect16::kSpriteCount);
    }
  }
}

TEST_F(ScreenPictureEffectsTest, SpotsDarkenTheFrameInTheMainPassesOnly) {
  const uint32_t white = 0xFFFFFF;
  struct Row {
    int passFlags;
    bool darkened;
  };
  // Flag 1 draws alone but not together with a cube face's bit, so testing for flag 1 by itself
  // would not be enough.
  const Row rows[] = {{1, true}, {16, true}, {4, false}, {8, false}, {32, false}, {1 | PassFlag::cubeFace(0), false}};
  for (const Row& row : rows) {
    RefPtr<Effect16> effect = spots();
    effect->setIntensity(0.6f);
    effect->update(0.02);
    Frame seen = frame([&] { effect->render(nullptr, row.passFlags); }, white);
    ASSERT_TRUE(seen.readable());
    EXPECT_EQ(seen.drawn(region::whole), row.darkened) << row.passFlags;
    if (row.darkened) {
      EXPECT_LT(seen.mean(region::whole, 8), 250.0) << "spots take light away";
    }
  }
}

TEST_F(ScreenPictureEffectsTest, SpotMeshIsRebuiltOncePerUpdateAndItsBuffersOnlyWhenTheCountChanges) {
  RefPtr<Effect16> effect = spots();
  SpriteGroup& group = *effect->getGroup(0);
  effect->setIntensity(1.0f);
  effect->update(0.02);
  frame([&] { effect->render(nullptr, 1); });
  MeshDisplay* display = group.mesh->getMeshDisplay();
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(group.mesh->vertices.getCount(), 4 * Effect16::kSpriteCount);
  // A second pass in the same frame finds nothing changed.
  frame([&] { effect->render(nullptr, 16); });
  EXPECT_FALSE(group.rebuild);
  EXPECT_EQ(group.mesh->getMeshDisplay(), display);
  // A frame of other sizes but as many spots rewrites the quads in place.
  effect->setIntensity(0.9f);
  effect->update(0.02);
  frame([&] { effect->render(nullptr, 1); });
  EXPECT_EQ(group.mesh->getMeshDisplay(), display);
  // At 0.9 the sizes run from 0.4 to 0.6, so every spot stays visible and the first sprite is
  // still the first quad; its width is twice its size.
  const Sprite& first = group.sprites[0];
  EXPECT_FLOAT_EQ(group.mesh->vertices[1].getX() - group.mesh->vertices[0].getX(), 2.0f * first.size);
  // Fewer spots: a mesh of fewer quads.
  effect->setIntensity(0.42f);
  // A spot whose sum falls below zero gets no quad: at 0.42 a base of -0.45 gives -0.03 and drops
  // out, while -0.35 gives 0.07 and stays.
  effect->update(0.02);
  frame([&] { effect->render(nullptr, 1); });
  EXPECT_EQ(group.mesh->vertices.getCount(), 4 * group.visibleCount());
  EXPECT_LT(group.visibleCount(), Effect16::kSpriteCount);
}

TEST_F(ScreenPictureEffectsTest, FadeInGreysFollowTheMaskAndTheProgress) {
  RefPtr<Effect11> effect = fadeIn();
  Mesh& grid = *effect->getMesh();
  // A row needs one more vertex than it has cells. Vertex v lies in column v % across and row v /
  // across, so the two picked below share row 25 and differ only in column, 5 against 45.
  const int across = Effect11::kCells + 1;
  ASSERT_EQ(grid.vertices.getCount(), across * across);
  ASSERT_EQ(grid.triangles.getCount(), 2 * Effect11::kCells * Effect11::kCells);
  // A vertex in the mask's black half, one in its white half.
  const int dark = 25 * across + 5, bright = 25 * across + 45;
  struct Row {
    float progress;
    float darkGrey, brightGrey;
  };
  // The rows fit progress + mask - 1, held between 0 and 1: at 1.5 a black mask gives 0.5 and a
  // white one 1.5, cut to 1. The white half is complete at progress 1, just where the black half
  // begins.
  const Row rows[] = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f}, {0.5f, 0.0f, 0.5f},
                      {1.5f, 0.5f, 1.0f}, {2.0f, 1.0f, 1.0f}, {-1.0f, 0.0f, 0.0f}};
  effect->update(0.7);
  for (const Row& row : rows) {
    effect->setProgress(row.progress);
    EXPECT_NEAR(grid.colors[dark].r, row.darkGrey, 0.03f) << row.progress;
    EXPECT_NEAR(grid.colors[bright].r, row.brightGrey, 0.03f) << row.progress;
  }
  // Fully shown, the picture stands still at its grid coordinates; not
  // yet shown, it circles.
  effect->setProgress(2.0f);
  for (int v : {0, dark, bright, across * across - 1}) {
    const TextureCoord& c = grid.getTextureCoordChannel(0)->coords[v];
    EXPECT_FLOAT_EQ(c.u, static_cast<float>(v % across) / Effect11::kCells);
    EXPECT_FLOAT_EQ(c.v, static_cast<float>(v / across) / Effect11::kCells);
  }
  effect->setProgress(0.0f);
  const TextureCoord& moving = grid.getTextureCoordChannel(0)->coords[dark];
  EXPECT_GT(std::abs(moving.u - 5.0f / 50) + std::abs(moving.v - 25.0f / 50), 1e-4f);
}

TEST_F(ScreenPictureEffectsTest, FadeInAddsThePictureOrDrawsItOpaqueWhenBlendingIsLocked) {
  const uint32_t blue = 0x0000FF;
  const Region darkHalf{0.05f, 0.3f, 0.4f, 0.7f, "mask's black half"};
  const Region brightHalf{0.6f, 0.3f, 0.95f, 0.7f, "mask's white half"};
  RefPtr<Effect11> effect = fadeIn();
  // At 1 the black half's grey is 0 and the white half's is 1: the first adds nothing to the blue,
  // the second adds full white.
  effect->setProgress(1.0f);
  Frame added = frame([&] { effect->render(nullptr, 1); }, blue);
  EXPECT_TRUE(added.untouched(darkHalf));
  EXPECT_GT(added.mean(brightHalf, 16), 240.0) << "white added onto blue";
  EXPECT_GT(added.mean(brightHalf, 0), 240.0);
  Frame opaque = frame(
      [&] {
        // Switched off first and locked after, as the lock would stop this call too; render then
        // cannot switch blending back on. The lock is lifted afterwards for the frames that
        // follow.
        renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
        renderer->setRenderStateEnabled(RenderStateId::alphaBlend, false);
        effect->render(nullptr, 1);
        renderer->setRenderStateEnabled(RenderStateId::alphaBlend, true);
      },
      blue);
  EXPECT_LT(opaque.mean(darkHalf, 0), 10.0) << "the picture darkened to black hides the blue";
  EXPECT_GT(opaque.mean(brightHalf, 16), 240.0);
  for (int pass : {2, 4, 8, 32}) {
    Frame none = frame([&] { effect->render(nullptr, pass); }, blue);
    EXPECT_TRUE(none.untouched(region::whole)) << pass;
  }
}

}  // namespace
