// MeshContainer: linking a scene and its routes, lookups and enabling, parent
// cycles, and VYN files, damaged or cut ones included.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "rendering/RendererFixture.h"
#include "scene/MeshContainer.h"
#include "scene/OneDirectionalLight.h"
#include "scene/OnePointLight.h"
#include "support/SampleScene.h"
#include "support/StopLooks.h"
#include "support/TempDir.h"

namespace {

class MeshContainerTest : public RendererFixture {
 protected:
  // A scene: a parent that a timer moves along x, a child below it, an
  // instance of the child's mesh, a camera and a point light on the child.
  RefPtr<MeshContainer> animatedScene() {
    Renderer& r = start();
    RefPtr<MeshContainer> scene(new MeshContainer(&r, "scene"));
    addParentChildAndInstance(*scene);
    RefPtr<Timer> timer(new Timer("clock"));
    timer->setCycleInterval(10.0f);
    scene->addTimer(timer);
    RefPtr<PositionInterPolator> path(new PositionInterPolator("path"));
    path->addKeyAndValue(0.0f, Vector(0, 0, 0));
    path->addKeyAndValue(1.0f, Vector(10, 0, 0));
    scene->addPositionInterPolator(path);
    scene->addRoute("clock", "path", "fraction_changed", "set_fraction");
    scene->addRoute("path", "parent", "value_changed", "translation");
    scene->addCamera(RefPtr<OneCamera>(new OneCamera("view")));
    RefPtr<OneLight> lamp(new OnePointLight("lamp", &r));
    scene->addLight(lamp, "child");
    return scene;
  }
};

TEST_F(MeshContainerTest, LinkedSceneAnimatesThroughItsRoutes) {
  RefPtr<MeshContainer> scene = animatedScene();
  ASSERT_TRUE(scene->link());
  EXPECT_EQ(scene->getOneMesh(1)->getParent(), scene->getOneMesh(0).get());
  EXPECT_EQ(scene->getMesh(2).get(), scene->getMesh(1).get());  // the instance shares the mesh
  EXPECT_NE(scene->getMesh(0)->getMeshDisplay(), nullptr);
  EXPECT_EQ(scene->getMesh(2)->getMeshDisplay(), scene->getMesh(1)->getMeshDisplay());
  scene->startTimers(100.0);
  const struct {
    double time;
    float parentX;
  } frames[] = {{100.0, 0.0f}, {102.5, 2.5f}, {107.0, 7.0f}, {130.0, 10.0f}};
  for (const auto& f : frames) {
    scene->update(f.time);
    Matrix parent = scene->getOneMesh(0)->getWorldMatrix();
    Matrix child = scene->getOneMesh(1)->getWorldMatrix();
    EXPECT_NEAR(parent.getPosition().x, f.parentX, 1e-4f) << f.time;
    EXPECT_NEAR(child.getPosition().x, f.parentX, 1e-4f) << f.time;
    EXPECT_NEAR(child.getPosition().y, 2.0f, 1e-5f) << f.time;
  }
}

TEST_F(MeshContainerTest, RoutesBindTheFirstMatchOnly) {
  Renderer& r = start();
  MeshContainer scene(&r);
  RefPtr<Timer> timer(new Timer("same"));
  scene.addTimer(timer);
  RefPtr<PositionInterPolator> sameName(new PositionInterPolator("same"));
  RefPtr<PositionInterPolator> target(new PositionInterPolator("target"));
  scene.addPositionInterPolator(sameName);
  scene.addPositionInterPolator(target);
  RefPtr<OneCamera> camera(new OneCamera("target"));
  scene.addCamera(camera);
  scene.addRoute("same", "target");  // the timer is tried first and binds
  scene.link();
  EXPECT_EQ(target->getTimer(), timer.get());
  Vector unmoved = camera->getPosition();
  EXPECT_EQ(unmoved.x, 0.0f);
}

TEST_F(MeshContainerTest, LookupsAndEnabling) {
  RefPtr<MeshContainer> scene = animatedScene();
  scene->addMesh(triangleMesh("again", 0), "child", "");
  scene->link();
  EXPECT_EQ(scene->getOneMeshByName("child").get(), scene->getOneMesh(1).get());  // the first of that name
  EXPECT_TRUE(scene->getOneCamera(scene->getOneCameraCount()).isNull());
  EXPECT_TRUE(scene->getOneMeshByName("nobody").isNull());
  EXPECT_TRUE(debug.contains("MeshContainer::getOneMeshByName - mesh:nobody not found"));
  scene->setMeshEnabled("child", false);
  EXPECT_FALSE(scene->isMeshEnabled(1));
  EXPECT_FALSE(scene->isMeshEnabled(3));
}

TEST_F(MeshContainerTest, EmptySceneBounds) {
  Renderer& r = start();
  MeshContainer scene(&r);
  scene.link();
  EXPECT_EQ(scene.getBounds().min.x, 10000.0f);
  EXPECT_EQ(scene.getBounds().max.y, -10000.0f);
  EXPECT_NEAR(scene.getBounds().radius, 10000.0f * 1.7320508f, 0.1f);
}

TEST_F(MeshContainerTest, ParentCycleIsRefused) {
  Renderer& r = start();
  MeshContainer scene(&r);
  scene.addMesh(triangleMesh("a", 0), "a", "b");
  scene.addMesh(triangleMesh("b", 0), "b", "a");
  EXPECT_FALSE(scene.link());
  EXPECT_FALSE(scene.isLinked());
  EXPECT_EQ(scene.getDamage(), "a parent cycle");
  scene.getOneMesh(0)->getWorldMatrix();  // no endless recursion
}

// The by-name rules of link where several elements share a name: the last
// node of a name is the parent; a node takes the mesh of the last other node
// whose mesh bears its source's name as the nodes stand at its turn (node 0
// gives its mesh "one" up for "two" before node 2 asks for "one"); a route
// binds the first light of its target's name that takes the field.
TEST_F(MeshContainerTest, ByNameLinksTakeTheMatchTheRulesName) {
  Renderer& r = start();
  MeshContainer scene(&r);
  RefPtr<Mesh> one = triangleMesh("one", 0);
  RefPtr<Mesh> two = triangleMesh("two", 0);
  RefPtr<Mesh> later = triangleMesh("later", 0);
  RefPtr<Mesh> again = triangleMesh("later", 0);
  scene.addMesh(one, "p", "");
  scene.getOneMesh(0)->setSource("two");
  scene.addMesh(two, "child", "p");
  scene.addMesh(RefPtr<Mesh>(nullptr), "p", "");
  scene.getOneMesh(2)->setSource("one");
  scene.addMesh(later, "instance", "");
  scene.getOneMesh(3)->setSource("later");
  scene.addMesh(again, "last", "");
  scene.addLight(RefPtr<OneLight>(new OneDirectionalLight("lamp", &r)), "");
  RefPtr<OneLight> point(new OnePointLight("lamp", &r));
  scene.addLight(point, "");
  RefPtr<PositionInterPolator> move(new PositionInterPolator("move"));
  move->addKeyAndValue(0.0f, Vector(3, 0, 0));
  scene.addPositionInterPolator(move);
  scene.addRoute("move", "lamp", "value_changed", "translation");
  ASSERT_TRUE(scene.link());
  EXPECT_EQ(scene.getOneMesh(1)->getParent(), scene.getOneMesh(2).get());
  EXPECT_EQ(scene.getMesh(0).get(), two.get());
  EXPECT_TRUE(scene.getMesh(2).isNull());
  EXPECT_EQ(scene.getMesh(3).get(), again.get());
  EXPECT_EQ(static_cast<OnePointLight&>(*point).getLocation().x, 3.0f);  // moved by the route
}

// A parent chain as long as the scene is linked; one that closes on itself
// anywhere is refused.
TEST_F(MeshContainerTest, LongParentChainsLinkAndCyclesInThemAreRefused) {
  Renderer& r = start();
  for (bool closed : {false, true}) {
    MeshContainer scene(&r);
    const int length = 3000;
    for (int i = 0; i < length; ++i) {
      String parent = i == 0 ? String(closed ? "n2999" : "") : String("n") + String(i - 1);
      scene.addMesh(RefPtr<Mesh>(nullptr), String("n") + String(i), parent);
    }
    EXPECT_EQ(scene.link(), !closed) << closed;
  }
}

TEST_F(MeshContainerTest, SharedCoordKeysAfterLink) {
  Renderer& r = start();
  MeshContainer scene(&r);
  for (const char* name : {"first", "second"}) {
    RefPtr<CoordInterPolator> morph(new CoordInterPolator(name));
    morph->addKey(0.0f);
    morph->addKeyValue(Vector(1, 2, 3));
    scene.addCoordInterPolator(morph);
  }
  scene.link();
  EXPECT_EQ(scene.getOneCoordInterPolator(0)->getCoordKeys().get(),
            scene.getOneCoordInterPolator(1)->getCoordKeys().get());
}

// A scene of very many nodes makes long steps a stop signal can end: its
// link, its update and its drawing each look at the stop request at least
// once per nodesPerStopLook nodes.
TEST_F(MeshContainerTest, StepsOverManyNodesLookAtTheStopRequest) {
  Renderer& r = start();
  MeshContainer scene(&r);
  const int many = 4 * MeshContainer::nodesPerStopLook;
  for (int i = 0; i < many; ++i) scene.addMesh(triangleMesh("mesh", 0), String("n") + String(i), "");
  const struct {
    const char* what;
    std::function<void()> step;
  } steps[] = {
      {"link", [&] { EXPECT_TRUE(scene.link()); }},
      {"update", [&] { scene.update(1.0); }},
      {"drawing",
       [&] {
         r.beginScene();
         scene.render(Matrix());
         r.endScene();
       }},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    StopLooks looks;
    s.step();
    EXPECT_GE(looks.count(), many / MeshContainer::nodesPerStopLook);
  }
}

class VynTest : public MeshContainerTest {
 protected:
  String path(const char* name) { return String(dir.file(name).c_str()); }
  TempDir dir;
};

TEST_F(VynTest, EmptySceneLayout) {
  Renderer& r = start();
  MeshContainer scene(&r);
  {
    wFile out(path("empty.vyn"), true);
    scene.serialize(out);
  }
  wFile in(path("empty.vyn"), false);
  EXPECT_EQ(in.size(true), (4 + 4 + 1) + 9 * 4 + 3 * 4 + 40 + 4);
}

TEST_F(VynTest, SceneRoundTrip) {
  RefPtr<MeshContainer> scene = animatedScene();
  scene->link();
  {
    wFile out(path("scene.vyn"), true);
    scene->serialize(out);
  }
  MeshContainer back(renderer.get());
  wFile in(path("scene.vyn"), false);
  back.import(in);
  EXPECT_FALSE(in.isDamaged());
  EXPECT_EQ(back.getName(), "scene");
  ASSERT_EQ(back.getOneMeshCount(), 3);
  EXPECT_EQ(back.getOneLightCount(), 1);
  EXPECT_EQ(back.getOneLight(0)->getType(), OneLight::kPoint);
  EXPECT_EQ(back.getRouteCount(), 2);
  EXPECT_EQ(back.getMeshParentName(1), "parent");
  EXPECT_EQ(back.getLightParentName(0), "child");
  EXPECT_TRUE(back.getMesh(2).isNull());  // the instance comes back by link
  ASSERT_TRUE(back.link());
  EXPECT_EQ(back.getMesh(2).get(), back.getMesh(1).get());
  back.startTimers(0.0);
  back.update(5.0);
  EXPECT_NEAR(back.getOneMesh(1)->getWorldMatrix().getPosition().x, 5.0f, 1e-4f);
}

TEST_F(VynTest, DamagedFilesFailTheImport) {
  RefPtr<MeshContainer> scene = animatedScene();
  scene->link();
  {
    wFile out(path("good.bin"), true);  // not packed: the bytes are easy to damage
    scene->serialize(out);
  }
  std::vector<unsigned char> good;
  {
    FILE* f = std::fopen(dir.file("good.bin").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    for (int c; (c = std::fgetc(f)) != EOF;) good.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
  }
  const size_t timersAt = 4 + 5 + 1;  // after the name "scene"
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"cut in half", std::vector<unsigned char>(good.begin(), good.begin() + good.size() / 2)});
  cases.push_back({"cut at the end", std::vector<unsigned char>(good.begin(), good.end() - 1)});
  std::vector<unsigned char> hugeCount = good;
  ASSERT_GT(hugeCount.size(), timersAt + 3);
  hugeCount[timersAt + 3] = 0x40;
  cases.push_back({"absurd timer count", hugeCount});
  for (const Case& c : cases) {
    FILE* f = std::fopen(dir.file("bad.bin").c_str(), "wb");
    ASSERT_NE(f, nullptr) << c.name;
    std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::fclose(f);
    MeshContainer back(renderer.get());
    wFile in(path("bad.bin"), false);
    back.import(in);
    EXPECT_TRUE(in.isDamaged()) << c.name;
    EXPECT_FALSE(back.link()) << c.name;
  }
}

}  // namespace

namespace {

// Read from memory, as a packed file is: a scene cut after any byte, and so
// inside or between the fields of every record kind, fails cleanly.
TEST_F(VynTest, APackedSceneCutAnywhereFailsTheImport) {
  RefPtr<MeshContainer> scene = animatedScene();
  scene->link();
  {
    wFile out(path("whole.bin"), true);
    scene->serialize(out);
  }
  std::vector<unsigned char> whole;
  {
    FILE* f = std::fopen(dir.file("whole.bin").c_str(), "rb");
    for (int c; (c = std::fgetc(f)) != EOF;) whole.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
  }
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    {
      wFile out(path("cut.vyn"), true);
      out.write(whole.data(), static_cast<int>(cut));
    }
    MeshContainer back(renderer.get());
    wFile in(path("cut.vyn"), false);
    back.import(in);
    ASSERT_TRUE(in.isDamaged()) << "cut after " << cut << " of " << whole.size() << " bytes";
    ASSERT_FALSE(back.link()) << cut;
    debug.clear();
  }
}

TEST_F(VynTest, UnknownLightTypeMakesTheFileUnreadable) {
  Renderer& r = start();
  MeshContainer scene(&r, "scene");
  scene.addLight(RefPtr<OneLight>(new OnePointLight("lamp", &r)), "");
  {
    wFile out(path("light.bin"), true);
    scene.serialize(out);
  }
  std::string file = dir.file("light.bin");
  FILE* f = std::fopen(file.c_str(), "r+b");
  const size_t typeAt = (4 + 5 + 1) + 5 * 4 + 4;  // name, five empty sections, the light count
  std::fseek(f, static_cast<long>(typeAt), SEEK_SET);
  const unsigned char unknownType[4] = {9, 0, 0, 0};
  std::fwrite(unknownType, 1, 4, f);
  std::fclose(f);
  MeshContainer back(&r);
  wFile in(path("light.bin"), false);
  back.import(in);
  EXPECT_TRUE(in.isDamaged());
  EXPECT_EQ(in.getDamage(), "unknown light type 9");
  EXPECT_FALSE(back.link());
}

// Reading a huge scene is a long step a stop signal can end: the records
// look at the stop request once per recordsPerStopLook, a stored array once
// per kStoredElementsPerStopLook elements.
TEST_F(VynTest, ReadingManyRecordsOrAHugeArrayLooksAtTheStopRequest) {
  Renderer& r = start();
  const int records = 4 * MeshContainer::recordsPerStopLook;
  const int vertices = 3 * kStoredElementsPerStopLook;
  MeshContainer many(&r, "many");
  for (int i = 0; i < records; ++i) many.addMesh(triangleMesh("mesh", 0), String("n") + String(i), "");
  MeshContainer huge(&r, "huge");
  RefPtr<Mesh> mesh = triangleMesh("mesh", 0);
  mesh->setVertexCount(vertices);
  huge.addMesh(mesh, "n", "");
  const struct {
    const char* what;
    MeshContainer& scene;
    int looks;
  } cases[] = {{"many node records", many, records / MeshContainer::recordsPerStopLook},
               {"a mesh of many vertices", huge, vertices / kStoredElementsPerStopLook}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      wFile out(path("scene.vyn"), true);
      c.scene.serialize(out);
    }
    MeshContainer back(&r);
    wFile in(path("scene.vyn"), false);
    StopLooks looks;
    back.import(in);
    EXPECT_FALSE(in.isDamaged());
    EXPECT_GE(looks.count(), c.looks);
    EXPECT_EQ(back.getOneMeshCount(), c.scene.getOneMeshCount());
  }
}

}  // namespace
