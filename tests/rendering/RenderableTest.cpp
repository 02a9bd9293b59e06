// The active part: null until a part sets it, then the part created last,
// and null again once that part is gone.
#include <gtest/gtest.h>

#include "rendering/Renderable.h"

namespace {

class Part : public AnimatedRenderable {
 public:
  Part() { setActivePart(); }
  void render(Renderable* requester, int passFlags) override {
    lastRequester = requester;
    lastFlags = passFlags;
  }
  void update(double) override {}
  Renderable* lastRequester = nullptr;
  int lastFlags = 0;
};

TEST(RenderableTest, ThePartCreatedLastIsActive) {
  EXPECT_EQ(Renderable::getActivePart(), nullptr);
  Part first;
  EXPECT_EQ(Renderable::getActivePart(), &first);
  Part second;
  EXPECT_EQ(Renderable::getActivePart(), &second);
  // A second pass through the active part, with a cube face in bits 6-8.
  Renderable::getActivePart()->render(&first, 1 | (3 << 6));
  EXPECT_EQ(second.lastRequester, &first);
  EXPECT_EQ(second.lastFlags, 193);
}

TEST(RenderableTest, ADestroyedActivePartLeavesNoneActive) {
  Part kept;
  {
    Part gone;
    EXPECT_EQ(Renderable::getActivePart(), &gone);
  }
  EXPECT_EQ(Renderable::getActivePart(), nullptr);
  {
    Part later;
  }
  EXPECT_EQ(Renderable::getActivePart(), nullptr);
}

}  // namespace
