// The mesh font on a font scene of the test's own: which node a character
// draws, where its mesh is drawn, and what happens without a letter.
#include "effects/MeshFont.h"

#include <cmath>
#include <string>
#include <vector>

#include "support/DrawerFixture.h"

namespace {

// A letter: a square of two triangles, moved, turned and scaled by its node.
std::string letter(const char* name, const char* placement) {
  return std::string("DEF ") + name + " Transform { " + placement +
         " children [ Shape { geometry IndexedFaceSet { coord Coordinate { point [ -1 -1 0 1 -1 0 1 1 0 -1 1 0 ] } "
         "coordIndex [ 0 1 2 -1 0 2 3 -1 ] } } ] }\n";
}

// The world matrices world 0 held while the letter meshes were drawn.
std::vector<Matrix> drawnAt;
bool recordWorld(Mesh* mesh, DisplayMaterial*, int32_t, void* data) {
  (void)mesh;
  drawnAt.push_back(static_cast<Renderer*>(data)->getObjectTransform(0));
  return true;
}

class MeshFontTest : public PlainViewFixture {
 protected:
  void SetUp() override {
    PlainViewFixture::SetUp();
    saveFile("testFont.wrl", letter("A", "translation 100 0 0 rotation 0 0 1 1.5707964 scale 2 2 2") +
                                 letter("_1", "translation 0 50 0") + letter("_AUF", "scale 3 3 3"));
    drawnAt.clear();
  }

  void watch(MeshContainer& scene, const char* node) {
    scene.getMeshByName(node)->setDrawCallback(recordWorld, 0, renderer.get());
  }
};

TEST_F(MeshFontTest, ACharacterIsDrawnAtTheCallersPlacementTurnedAndScaledByItsNode) {
  MeshFont font(renderer.get());
  font.load("testFont");
  ASSERT_NE(font.getScene(), nullptr);
  for (const char* node : {"A", "_1", "_AUF"}) watch(*font.getScene(), node);

  Matrix placed;
  placed.setPosition(1.0f, 2.0f, 3.0f);
  renderer->setObjectTransform(placed, 0);
  renderer->beginScene();
  font.renderChar('A');
  EXPECT_TRUE(renderer->getObjectTransform(0).equals(placed)) << "world 0 is left as it was";
  font.renderChar('A');
  font.renderChar(' ');
  font.renderChar('1');
  font.renderChar('(');
  renderer->endScene();
  ASSERT_EQ(drawnAt.size(), 4u) << "a space draws nothing";
  EXPECT_TRUE(drawnAt[0].equals(drawnAt[1])) << "the same character twice: the same place";

  // 'A': the placement first, then the node's quarter turn about z and its
  // scale of 2; its position of 100 along x counts for nothing.
  Vector origin(0, 0, 0), along(1, 0, 0);
  origin.transformCoord(drawnAt[0]);
  along.transformNormal(drawnAt[0]);
  EXPECT_NEAR(origin.z, 6.0f, 1e-4f);
  EXPECT_NEAR(Vector(origin.x, origin.y, 0).length(), std::sqrt(20.0f), 1e-4f);
  EXPECT_NEAR(along.length(), 2.0f, 1e-4f);
  EXPECT_NEAR(along.x, 0.0f, 1e-4f) << "turned a quarter about z";
  // '1' is "_1", whose node only moves: the placement alone.
  EXPECT_TRUE(drawnAt[2].equals(placed));
  // '(' is "_AUF", scaled by 3.
  Vector scaled(1, 0, 0);
  scaled.transformNormal(drawnAt[3]);
  EXPECT_NEAR(scaled.x, 3.0f, 1e-4f);
}

TEST_F(MeshFontTest, ACharacterWithoutLetterIsReportedOnceAndDrawsNothing) {
  MeshFont font(renderer.get());
  font.load("testFont");
  d3d8ResetStatistics();
  renderer->beginScene();
  for (char c : {'a', 'a', 'B', '#'}) font.renderChar(c);
  renderer->endScene();
  EXPECT_EQ(d3d8GetStatistics().drawCalls, 0u);
  EXPECT_EQ(debug.consoleCount("MeshFont::renderChar - no letter for:a"), 1);
  EXPECT_EQ(debug.consoleCount("MeshFont::renderChar - no letter for:B"), 1);
  EXPECT_FALSE(sysIsQuitRequested()) << "no fatal error: the show goes on";
}

TEST_F(MeshFontTest, AFontThatDidNotLoadDrawsNothing) {
  MeshFont font(renderer.get());
  font.load("noSuchFont");
  EXPECT_TRUE(debug.contains("RM_Object::loadObjectIntern - Object not found:nosuchfont in " + data.path()));
  sysTakeQuitRequest();
  debug.clear();
  renderer->beginScene();
  font.renderChar('A');
  renderer->endScene();
  EXPECT_TRUE(debug.lines().empty());
  EXPECT_EQ(MeshFont::nodeName('Z'), "Z");
  EXPECT_EQ(MeshFont::nodeName('7'), "_7");
  EXPECT_EQ(MeshFont::nodeName('!'), "_AUSRUFEZEICHEN");
  EXPECT_EQ(MeshFont::nodeName('z'), "");
}

}  // namespace
