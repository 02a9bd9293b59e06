// The object manager: missing and damaged objects, names differing in case,
// and the VYN file generated from, checked against or used instead of VRML.
#include "scene/RM_Object.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "foundation/Image.h"
#include "foundation/IniFile.h"
#include "scene/OnePointLight.h"
#include "scene/VrmlConversionFixture.h"
#include "support/TempDir.h"

namespace {

// A carries a single triangle, its face ended by -1, and B has no geometry at all. Both still
// count as meshes, so a scene made from this text has a mesh count of 2.
const char* const twoBoxes =
    "DEF A Transform { children [ Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0 1 0 0 0 1 0 ] } "
    "coordIndex [ 0 1 2 -1 ] } } ] }\n"
    "DEF B Transform { children [ ] }\n";

// Objects and VRML files in two directories of their own; the switches come
// from settings of the test's own.
class RM_ObjectTest : public VrmlConversionFixture {
 protected:
  // The paths are global settings shared with other tests, so the old values are saved in the
  // initialiser list, before the body overwrites them.
  RM_ObjectTest()
      : savedObjectPath(iniFile.getString("objectPath")),
        savedVrmlPath(iniFile.getString("vrmlPath")),
        savedTexturePath(iniFile.getString("texturePath")) {
    iniFile.setString("objectPath", objects.path().c_str());
    iniFile.setString("vrmlPath", vrml.path().c_str());
    iniFile.setString("texturePath", textures.path().c_str());
    // The manager is given a pointer to the settings, not the settings themselves. It must be
    // withdrawn before they are destroyed, which the destructor does.
    rmObject.setSettings(&settings);
    // The picture the test scenes' material names.
    Image brick;
    brick.create(8, 8);
    brick.saveJPG(textures.file("brick").c_str(), 90);
  }
  void SetUp() override {
    VrmlConversionFixture::SetUp();
    // The base class is set up first, since start() provides the renderer that the resource
    // managers are to work with.
    setResourceManagerRenderer(&start());
  }
  // This body runs before the members are destroyed, so the manager lets go of the settings while
  // they still exist and the saved paths are still there to be put back.
  ~RM_ObjectTest() override {
    rmObject.setSettings(nullptr);
    setResourceManagerRenderer(nullptr);
    iniFile.setString("objectPath", savedObjectPath);
    iniFile.setString("vrmlPath", savedVrmlPath);
    iniFile.setString("texturePath", savedTexturePath);
  }

  // The manager already points at these settings, so the switches count from the next getObject
  // on.
  void use(const std::string& switches) { settings.parseText(switches.data(), static_cast<int32_t>(switches.size())); }
  void writeVrml(const std::string& name, const std::string& content) {
    // An existing file is replaced, which the tests use to change a source between two loads. The
    // temporary stream closes at the end of the statement, so the file is complete before anything
    // loads it.
    std::ofstream(vrml.file(name + ".wrl"), std::ios::binary) << content;
  }
  std::string vynFile(const std::string& name) const { return objects.file(name + ".vyn"); }
  bool exists(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return in.good();
  }
  long fileSize(const std::string& path) const {
    // The stream opens at its end, so the position is the size. A file that cannot be opened gives
    // -1.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    return static_cast<long>(in.tellg());
  }
  // The scene the conversion gives for the text, linked.
  RefPtr<MeshContainer> converted(const std::string& source) {
    RefPtr<MeshContainer> scene = convert(source);
    // Scenes from the manager arrive linked, so the reference is linked too before the two are
    // compared.
    scene->link();
    return scene;
  }

  // Compares two scenes element by element at the same index, so the order must agree as well as
  // the contents. Counts that bound a loop are asserted, because going on after a mismatch would
  // index past the shorter list. A failed assertion leaves just this function, and the calling
  // test carries on.
  static void expectSameScene(MeshContainer& a, MeshContainer& b) {
    ASSERT_EQ(a.getOneMeshCount(), b.getOneMeshCount());
    ASSERT_EQ(a.getOneLightCount(), b.getOneLightCount());
    ASSERT_EQ(a.getRouteCount(), b.getRouteCount());
    EXPECT_EQ(a.getOneCameraCount(), b.getOneCameraCount());
    EXPECT_EQ(a.getTimerCount(), b.getTimerCount());
    EXPECT_EQ(a.getPositionInterPolatorCount(), b.getPositionInterPolatorCount());
    for (int i = 0; i < a.getOneMeshCount(); ++i) {
      EXPECT_STREQ(a.getOneMesh(i)->getName().getChars(), b.getOneMesh(i)->getName().getChars());
      EXPECT_STREQ(a.getMeshParentName(i).getChars(), b.getMeshParentName(i).getChars());
      Mesh& ma = *a.getMesh(i);
      Mesh& mb = *b.getMesh(i);
      EXPECT_STREQ(ma.getName().getChars(), mb.getName().getChars());
      ASSERT_EQ(ma.vertices.getCount(), mb.vertices.getCount());
      for (int v = 0; v < ma.vertices.getCount(); ++v) {
        // Floats are compared exactly: a scene read from a VYN file must match the conversion to
        // the last bit.
        EXPECT_EQ(ma.vertices[v].x, mb.vertices[v].x);
        EXPECT_EQ(ma.vertices[v].y, mb.vertices[v].y);
        EXPECT_EQ(ma.vertices[v].z, mb.vertices[v].z);
      }
      EXPECT_EQ(triangles(ma), triangles(mb));
      ASSERT_EQ(ma.materials.getCount(), mb.materials.getCount());
      for (int m = 0; m < ma.materials.getCount(); ++m) {
        EXPECT_EQ(ma.materials[m].diffuse.r, mb.materials[m].diffuse.r);
        EXPECT_EQ(ma.materials[m].twoSided, mb.materials[m].twoSided);
        EXPECT_EQ(ma.materials[m].textureNames.getCount(), mb.materials[m].textureNames.getCount());
      }
      ASSERT_EQ(ma.textureCoordChannels.getCount(), mb.textureCoordChannels.getCount());
      for (int c = 0; c < ma.textureCoordChannels.getCount(); ++c) {
        ASSERT_EQ(ma.getTextureCoordChannel(c)->coords.getCount(), mb.getTextureCoordChannel(c)->coords.getCount());
        for (int e = 0; e < ma.getTextureCoordChannel(c)->coords.getCount(); ++e) {
          EXPECT_EQ(ma.getTextureCoordChannel(c)->coords[e].v, mb.getTextureCoordChannel(c)->coords[e].v);
        }
      }
    }
    for (int r = 0; r < a.getRouteCount(); ++r) {
      EXPECT_STREQ(a.getRoute(r)->getFromNode().getChars(), b.getRoute(r)->getFromNode().getChars());
      EXPECT_STREQ(a.getRoute(r)->getToNode().getChars(), b.getRoute(r)->getToNode().getChars());
      EXPECT_STREQ(a.getRoute(r)->getToField().getChars(), b.getRoute(r)->getToField().getChars());
    }
    for (int l = 0; l < a.getOneLightCount(); ++l) {
      OneLight& la = *a.getOneLight(l);
      OneLight& lb = *b.getOneLight(l);
      EXPECT_STREQ(la.getName().getChars(), lb.getName().getChars());
      EXPECT_EQ(la.getType(), lb.getType());
      EXPECT_EQ(la.isOn(), lb.isOn());
      // A difference in type is reported above without stopping, so both sides are checked again
      // here. Casting another kind of light to OnePointLight would be undefined.
      if (la.getType() == OneLight::kPoint && lb.getType() == OneLight::kPoint) {
        EXPECT_EQ(static_cast<OnePointLight&>(la).getLocation().z, static_cast<OnePointLight&>(lb).getLocation().z);
      }
    }
  }

  // Objects and VRML files are kept apart so that a test can tell which of the two a load used,
  // and can remove or change one without the other.
  TempDir objects;
  TempDir vrml;
  TempDir textures;
  IniFile settings;
  String savedObjectPath;
  String savedVrmlPath;
  String savedTexturePath;
};

// A missing object gives a report and a request to quit, but the caller still gets a linked scene,
// so code that goes on until the quit takes effect needs no null check.
TEST_F(RM_ObjectTest, MissingObjectIsReportedWithItsFoldersAndStillGivesAUsableScene) {
  RefPtr<MeshContainer> scene = rmObject.getObject("Ghost");
  EXPECT_TRUE(debug.contains("RM_Object::loadObjectIntern - Object not found:ghost in " + vrml.path() + " or " +
                             objects.path()));
  EXPECT_TRUE(sysIsQuitRequested());
  // One folder for both kinds (as a command-line object's makes it) is named once.
  iniFile.setString("vrmlPath", objects.path().c_str());
  rmObject.getObject("ghost");
  // The earlier message has the VRML folder straight after "in" and cannot satisfy this check, so
  // the text must come from the second load.
  EXPECT_TRUE(debug.contains("RM_Object::loadObjectIntern - Object not found:ghost in " + objects.path()));
  ASSERT_FALSE(scene.isNull());
  EXPECT_TRUE(scene->isLinked());
  EXPECT_EQ(scene->getOneMeshCount(), 0);
  // An empty scene must go through a whole frame, timers, update and drawing, without a mesh to
  // work on.
  scene->startTimers(0.0);
  scene->update(1.0);
  scene->render(Matrix());
}

// Both names lead to the same file, since it is looked up in lower case, yet each request gets a
// scene of its own. Switching off the lights or a mesh in one must not show in the other.
TEST_F(RM_ObjectTest, NamesDifferingInCaseGiveTwoIndependentScenes) {
  writeVrml("scene", exporterScene);
  RefPtr<MeshContainer> first = rmObject.getObject("Scene");
  RefPtr<MeshContainer> second = rmObject.getObject("SCENE");
  ASSERT_NE(first.get(), second.get());
  EXPECT_TRUE(first->isLinked());
  expectSameScene(*first, *second);
  EXPECT_NE(first->getMesh(0).get(), second->getMesh(0).get());
  first->setLightsOn(false);
  first->setMeshEnabled("Box01", false);
  EXPECT_TRUE(second->getOneLight(0)->isOn());
  EXPECT_TRUE(second->isMeshEnabled(0));
  EXPECT_FALSE(exists(vynFile("scene")));  // "generateVYN" is off
}

// The first load converts the VRML text and writes the VYN file, and the second takes that file
// although the source has changed. The new text has a single mesh against the two of the first
// scene, so reading it by mistake would fail the comparison.
TEST_F(RM_ObjectTest, GeneratedVynFileServesTheNextLoad) {
  use("generateVYN true");
  writeVrml("scene", exporterScene);
  RefPtr<MeshContainer> first = rmObject.getObject("scene");
  ASSERT_TRUE(exists(vynFile("scene")));
  EXPECT_EQ(first->getOneMeshCount(), 2);
  EXPECT_EQ(first->getOneLightCount(), 1);
  EXPECT_EQ(first->getRouteCount(), 2);
  // The VRML file changes, but the VYN file exists now and is taken.
  writeVrml("scene", "DEF Only Transform { children [ ] }\n");
  RefPtr<MeshContainer> second = rmObject.getObject("scene");
  expectSameScene(*first, *second);
  EXPECT_TRUE(second->isLinked());
}

// The scene handed out after writing and checking must equal a conversion made without the
// manager, both with and without shadow data in the file.
TEST_F(RM_ObjectTest, CheckedVynFileReadsBackAsTheConversion) {
  const struct {
    const char* switches;
    bool shadows;
  } cases[] = {{"generateVYN true checkVYN true", false},
               {"generateVYN true checkVYN true ConvVYNWithShadowInformation true", true}};
  long plainSize = 0;
  for (const auto& c : cases) {
    IniFile own;
    own.parseText(c.switches, static_cast<int32_t>(std::strlen(c.switches)));
    rmObject.setSettings(&own);
    writeVrml("scene", exporterScene);
    RefPtr<MeshContainer> loaded = rmObject.getObject("scene");
    ASSERT_TRUE(loaded->isLinked()) << c.switches;
    RefPtr<MeshContainer> reference = converted(exporterScene);
    expectSameScene(*loaded, *reference);
    // The parent is a pointer inside the loaded scene, so this shows that the hierarchy was tied
    // together again and not just its names kept.
    EXPECT_EQ(loaded->getOneMesh(1)->getParent(), loaded->getOneMesh(0).get()) << c.switches;
    long size = fileSize(vynFile("scene"));
    if (c.shadows) {
      EXPECT_NE(size, plainSize) << "the shadow data is stored";
    } else {
      plainSize = size;
    }
    // The local settings end with this pass of the loop, so the manager is pointed back at the
    // fixture's before that.
    rmObject.setSettings(&settings);
    // Without this the next pass would find the VYN file and load it instead of converting with
    // its own switches.
    std::remove(vynFile("scene").c_str());
  }
  EXPECT_FALSE(sysIsQuitRequested());
}

// The VYN file left by the first load is out of date. The second load converts again and is told
// to check but not to write, so it has no file of its own to read back and must not take the old
// one.
TEST_F(RM_ObjectTest, CheckWithoutWritingKeepsTheFreshConversion) {
  use("generateVYN true");
  writeVrml("scene", "DEF Old Transform { children [ ] }\n");
  rmObject.getObject("scene");
  ASSERT_TRUE(exists(vynFile("scene")));
  IniFile check;
  // The length is passed by hand and has to match the text: 32 characters here, 49 and 18 in the
  // tests below.
  check.parseText("vrmlEveryTime true checkVYN true", 32);
  rmObject.setSettings(&check);
  writeVrml("scene", twoBoxes);
  RefPtr<MeshContainer> scene = rmObject.getObject("scene");
  // The old file would give one mesh, so two show that the fresh conversion was kept.
  EXPECT_EQ(scene->getOneMeshCount(), 2);
  EXPECT_STREQ(scene->getOneMesh(0)->getName().getChars(), "A");
  EXPECT_TRUE(debug.consoleContains("RM_Object::loadObjectIntern - checkVYN: no VYN file written by this load:scene"));
  EXPECT_TRUE(scene->isLinked());
}

// A write that fails keeps the older file; the check then has nothing of
// this load's to read and the conversion stands.
TEST_F(RM_ObjectTest, FailedVynWriteKeepsTheConversionAndTheOlderFile) {
  use("generateVYN true");
  writeVrml("scene", "DEF Old Transform { children [ ] }\n");
  rmObject.getObject("scene");
  long oldSize = fileSize(vynFile("scene"));
  IniFile again;
  again.parseText("vrmlEveryTime true generateVYN true checkVYN true", 49);
  rmObject.setSettings(&again);
  writeVrml("scene", twoBoxes);
  // The fault is set after the first load, whose write has to succeed to leave an older file
  // behind. It then hits the second load's write.
  sysInjectFault("sysCommitReplace");
  RefPtr<MeshContainer> scene = rmObject.getObject("scene");
  EXPECT_EQ(scene->getOneMeshCount(), 2);
  EXPECT_TRUE(scene->isLinked());
  // The old scene has one node and the new one two with geometry, so the size serves as a sign
  // that the file was not replaced.
  EXPECT_EQ(fileSize(vynFile("scene")), oldSize);
  EXPECT_TRUE(debug.consoleContains(
      "RM_Object::loadObjectIntern - couldn't write VYN file (writing to the disk failed):" + vynFile("scene")));
  EXPECT_TRUE(debug.consoleContains("RM_Object::loadObjectIntern - checkVYN: no VYN file written by this load:scene"));
}

// "vrmlEveryTime" prefers the VRML source but does not insist on it: with the source gone, the
// load falls back to the VYN file and says so.
TEST_F(RM_ObjectTest, EveryTimeVrmlWithOnlyTheVynFileLoadsTheVynFile) {
  use("generateVYN true");
  writeVrml("scene", twoBoxes);
  rmObject.getObject("scene");
  std::remove(vrml.file("scene.wrl").c_str());
  IniFile everyTime;
  everyTime.parseText("vrmlEveryTime true", 18);
  rmObject.setSettings(&everyTime);
  RefPtr<MeshContainer> scene = rmObject.getObject("scene");
  EXPECT_EQ(scene->getOneMeshCount(), 2);
  EXPECT_TRUE(debug.contains("RM_Object::loadObjectIntern - no VRML file, VYN file loaded:scene"));
}

// Neither a file of plain text nor one of no bytes is a whole packed stream. Both end as an empty
// linked scene, as for a missing object.
TEST_F(RM_ObjectTest, DamagedVynFileIsReportedAndGivesAnEmptyScene) {
  const struct {
    const char* name;
    std::string content;
  } cases[] = {{"garbage", std::string("not a packed file at all")}, {"empty", std::string()}};
  for (const auto& c : cases) {
    std::ofstream(vynFile("broken"), std::ios::binary) << c.content;
    RefPtr<MeshContainer> scene = rmObject.getObject("broken");
    ASSERT_FALSE(scene.isNull()) << c.name;
    EXPECT_TRUE(scene->isLinked()) << c.name;
    EXPECT_EQ(scene->getOneMeshCount(), 0) << c.name;
    EXPECT_TRUE(debug.contains("RM_Object::loadObjectIntern - damaged VYN file (not one whole packed stream):broken"))
        << c.name;
  }
}

}  // namespace
