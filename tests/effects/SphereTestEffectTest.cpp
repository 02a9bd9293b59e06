// The sphere test bench: its sphere mesh, its once-per-run placing and
// picture writing (which never overwrites a picture already there), and its
// passes, headless with pixels read back.
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "effects/SphereTestEffect.h"
#include "support/DrawerFixture.h"

namespace {

const char* const kGround =
    "DEF ground Transform { children [ Shape { geometry IndexedFaceSet { "
    "coord Coordinate { point [ -500 0 -500, 500 0 -500, 500 0 500, -500 0 500 ] } "
    "coordIndex [ 0 1 2 -1, 0 2 3 -1 ] solid FALSE } } ] }\n";

// The part the spheres' reflections re-render: a white world.
class WhiteWorld : public Renderable {
 public:
  explicit WhiteWorld(Renderer* worldRenderer) : renderer(worldRenderer) {}
  void render(Renderable*, int) override { renderer->clear(1 | 2, Color(1, 1, 1, 1), 0, 1.0f); }

 private:
  Renderer* renderer;
};

class SphereTestEffectTest : public DrawerFixture {
 protected:
  void SetUp() override {
    DrawerFixture::SetUp();
    savedTexturePath = iniFile.getString("texturePath");
    iniFile.setString("texturePath", data.path().c_str());
    SphereTestEffect::resetRunFlags();
    world = std::make_unique<WhiteWorld>(renderer.get());
    world->setActivePart();
    object("landscape", kGround);
    for (const char* name : {"TUNNEL", "BUMPGLOW", "WATER", "BUMP", "glowy"}) picture(name, Color(0.8f, 0.8f, 0.8f, 1));
  }
  void TearDown() override {
    iniFile.setString("texturePath", savedTexturePath);
    SphereTestEffect::resetRunFlags();
    world.reset();
    DrawerFixture::TearDown();
  }
  RefPtr<SphereTestEffect> make() {
    RefPtr<SphereTestEffect> bench(new SphereTestEffect(renderer.get()));
    bench->init();
    return bench;
  }
  static std::string bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  String savedTexturePath;
  std::unique_ptr<WhiteWorld> world;
};

TEST_F(SphereTestEffectTest, SpherePolesCollapseToPoints) {
  RefPtr<SphereTestEffect> bench = make();
  Mesh& sphere = *bench->getSphere();
  ASSERT_EQ(sphere.vertices.getCount(), 400);
  EXPECT_EQ(sphere.triangles.getCount(), 760);
  for (int f = 0; f < 20; ++f) {
    EXPECT_NEAR((sphere.vertices[f] - Vector(0, -30, 0)).length(), 0, 1e-4f);
    EXPECT_NEAR((sphere.vertices[380 + f] - Vector(0, 30, 0)).length(), 0, 1e-4f);
  }
  EXPECT_NEAR((sphere.normals[0] - Vector(0, -1, 0)).length(), 0, 1e-5f);
  EXPECT_NEAR((sphere.normals[399] - Vector(0, 1, 0)).length(), 0, 1e-5f);
}

TEST_F(SphereTestEffectTest, WritesItsFacesOnceAndKeepsPicturesAlreadyThere) {
  // Face pictures are looked up whatever their letter case.
  const std::string kept = file("Spheres_TP") + ".jpg";
  picture("Spheres_TP", Color(0, 1, 0, 1));
  const std::string before = bytes(kept);
  lookAt(Vector(0, 50, -300), Vector(0, 0, 0));
  RefPtr<SphereTestEffect> bench = make();
  bench->update(0.5);
  Frame seen = frame([&] { bench->render(nullptr, PassFlag::normal); });
  EXPECT_TRUE(seen.drawn(region::centre)) << seen.difference(region::centre);
  for (const char* face : {"Spheres_LF", "Spheres_RT", "Spheres_BM", "Spheres_FR", "Spheres_BA"}) {
    EXPECT_FALSE(bytes(data.file(std::string(face) + ".jpg")).empty()) << face;
  }
  EXPECT_EQ(bytes(kept), before);
  EXPECT_TRUE(debug.consoleContains("SphereTestEffect::saveFaces - not overwriting " + data.file("Spheres_TP.jpg")));
  // Sphere 0 at the origin, the next two 70 away from it.
  EXPECT_LT(bench->getSphereMatrix(0).getPosition().length(), 1e-3f);
  EXPECT_NEAR(bench->getSphereMatrix(1).getPosition().length(), 70.0f, 1e-2f);

  // A second bench neither places its spheres nor writes again.
  std::remove(data.file("Spheres_LF.jpg").c_str());
  RefPtr<SphereTestEffect> second = make();
  second->update(0.5);
  frame([&] { second->render(nullptr, PassFlag::normal); });
  EXPECT_TRUE(second->getSphereMatrix(1).equals(Matrix()));
  EXPECT_TRUE(bytes(data.file("Spheres_LF.jpg")).empty());
}

TEST_F(SphereTestEffectTest, PassesDrawTheirOwnParts) {
  lookAt(Vector(0, 50, -300), Vector(0, 0, 0));
  RefPtr<SphereTestEffect> bench = make();
  bench->update(0.5);
  // The spheres show the white world around them in the main and the
  // reflection pass; the glow pass draws only the fog's and the water's
  // share (nothing here).
  EXPECT_TRUE(frame([&] { bench->render(nullptr, PassFlag::normal); }).drawn(region::centre));
  EXPECT_TRUE(frame([&] { bench->render(nullptr, PassFlag::reflection); }).drawn(region::centre));
  EXPECT_TRUE(frame([&] { bench->render(nullptr, PassFlag::glow); }).untouched(region::whole));
  bench->setActive(false);
  EXPECT_TRUE(frame([&] { bench->render(nullptr, PassFlag::normal); }).untouched(region::whole));
}

}  // namespace
