// VRML to scene conversion: files as tools write them, node defaults and
// rules, routes, polygons, switches, and broken files giving usable scenes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/FilePaths.h"
#include "foundation/IniFile.h"
#include "scene/OneDirectionalLight.h"
#include "scene/OnePointLight.h"
#include "scene/OneSpotLight.h"
#include "scene/VrmlConversionFixture.h"
#include "support/StopLooks.h"
#include "support/TempDir.h"

namespace {

using VrmlConversion = VrmlConversionFixture;

// As a terser tool writes it: no DEF names, one line, a single child without
// brackets, normals and colours with their own index lists.
const char* const compactScene =
    "Transform { children Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0 1 0 0 1 1 0 0 1 0 "
    "] } normal Normal { vector [ 0 0 1 ] } normalIndex [ 0 ] color Color { color [ 1 0 0 0 1 0 ] } colorPerVertex "
    "FALSE colorIndex [ 1 ] coordIndex [ 0 1 2 3 ] } } } DirectionalLight { direction 0 0 1 on TRUE } "
    "SpotLight { location 0 0 10 direction 0 0 -1 beamWidth 0.5 cutOffAngle 0.7 } "
    "DEF Spin OrientationInterpolator { key [ 0 1 ] keyValue [ 0 1 0 0, 0 1 0 3 ] }";

// Each row is converted, counted, linked, updated and drawn in that order, so a scene with the
// right counts that cannot be drawn still fails. The compact row has a single four-point polygon,
// which gives 4 vertices and 2 triangles; its two lights are a directional one and a spot, and its
// interpolator is a rotation one.
TEST_F(VrmlConversion, FilesAsToolsWriteThemGiveTheirScenes) {
  const struct {
    const char* name;
    const char* text;
    // Expected totals, in the order of the checks below. Vertices and faces are summed over the
    // scene's meshes: the exporter scene's child takes its parent's coordinates by USE, yet its
    // mesh holds vertices of its own, so two quads count 8 vertices and not 4.
    int nodes, lights, cameras, timers, positions, rotations, routes, vertices, faces;
  } cases[] = {
      {"exporter", exporterScene, 2, 1, 1, 1, 1, 0, 2, 8, 4},
      {"compact", compactScene, 1, 2, 0, 0, 0, 1, 0, 4, 2},
  };
  for (const auto& c : cases) {
    fresh();
    RefPtr<MeshContainer> scene = convert(c.text);
    EXPECT_EQ(scene->getOneMeshCount(), c.nodes) << c.name;
    EXPECT_EQ(scene->getOneLightCount(), c.lights) << c.name;
    EXPECT_EQ(scene->getOneCameraCount(), c.cameras) << c.name;
    EXPECT_EQ(scene->getTimerCount(), c.timers) << c.name;
    EXPECT_EQ(scene->getPositionInterPolatorCount(), c.positions) << c.name;
    EXPECT_EQ(scene->getRotationInterPolatorCount(), c.rotations) << c.name;
    EXPECT_EQ(scene->getRouteCount(), c.routes) << c.name;
    // The sums read through getMesh(i) without a null check, so a row added here needs a mesh in
    // each of its nodes. A node that is a sphere has a null one and would have to be passed over
    // first.
    int vertices = 0, faces = 0;
    for (int i = 0; i < scene->getOneMeshCount(); ++i) {
      vertices += scene->getMesh(i)->vertices.getCount();
      faces += scene->getMesh(i)->triangles.getCount();
    }
    EXPECT_EQ(vertices, c.vertices) << c.name;
    EXPECT_EQ(faces, c.faces) << c.name;
    // Linking comes before the update and the drawing because it turns the names the converted
    // nodes hold into pointers, the parent's among them.
    EXPECT_TRUE(scene->link()) << c.name;
    scene->update(0.0);
    renderer->beginScene();
    scene->render(Matrix());
    renderer->endScene();
    // A lower bound and not an equality, so that a node drawn in several calls still passes.
    EXPECT_GE(log().count("DrawIndexedPrimitive"), c.nodes) << c.name;
    EXPECT_FALSE(sysIsQuitRequested()) << c.name;
  }
}

// The engine's space is the file's divided by ten with z turned round: a location of 0 0 10
// becomes z -1, as the compact scene shows. Rotation angles change sign along with the turned
// axis. The expected values below are those after conversion, so a change of scale or of
// handedness breaks several of them at once.
TEST_F(VrmlConversion, ExporterSceneInEngineCoordinates) {
  RefPtr<MeshContainer> scene = convert(exporterScene);
  ASSERT_EQ(scene->getOneMeshCount(), 2);

  OneMesh& box = *scene->getOneMesh(0);
  EXPECT_STREQ(box.getName().getChars(), "Box01");
  // Parents are known by name alone until the scene is linked, and "none" stands for a node at the
  // top. The parent has index 0 and its child index 1, so nodes are numbered from the outside in.
  EXPECT_STREQ(scene->getMeshParentName(0).getChars(), "none");
  EXPECT_STREQ(scene->getMeshParentName(1).getChars(), "Box01");
  Vector t = box.getTranslation();
  EXPECT_FLOAT_EQ(t.x, 1.0f);
  EXPECT_FLOAT_EQ(t.y, 0.0f);
  EXPECT_FLOAT_EQ(t.z, 2.0f);
  Quaternion r = box.getRotation();
  // The rotation holds an axis and an angle and not a unit quaternion: w is the angle in radians,
  // here -1.5708, which no unit quaternion could hold. The axis stays as it is and the angle is
  // negated.
  EXPECT_FLOAT_EQ(r.y, 1.0f);
  EXPECT_FLOAT_EQ(r.z, 0.0f);
  EXPECT_FLOAT_EQ(r.w, -1.5708f);
  EXPECT_FLOAT_EQ(box.getScale().x, 2.0f);
  EXPECT_STREQ(box.getCoordName().getChars(), "Box01-COORD");

  Mesh& mesh = *box.getMesh();
  EXPECT_STREQ(mesh.getName().getChars(), "Box01-FACES");
  ASSERT_EQ(mesh.vertices.getCount(), 4);
  EXPECT_FLOAT_EQ(mesh.vertices[2].x, 1.0f);
  EXPECT_FLOAT_EQ(mesh.vertices[2].y, 1.0f);
  // Each group is one triangle's vertex indices. The corners are listed backwards because turning
  // z round mirrors the shape, and without the reversal the front faces would become back faces.
  EXPECT_EQ(triangles(mesh), "2 1 0|3 2 0|");
  ASSERT_EQ(mesh.materials.getCount(), 1);
  const Material& red = mesh.materials[0];
  EXPECT_FLOAT_EQ(red.diffuse.r, 1.0f);
  EXPECT_FLOAT_EQ(red.ambient.r, 0.5f);
  EXPECT_FLOAT_EQ(red.ambient.a, 1.0f);
  EXPECT_FLOAT_EQ(red.power, 32.0f);
  EXPECT_EQ(red.blendOperation, 1);
  EXPECT_EQ(red.srcBlend, 4);
  EXPECT_EQ(red.destBlend, 5);
  EXPECT_FALSE(red.twoSided);  // ccw TRUE
  EXPECT_TRUE(red.lit);
  ASSERT_EQ(red.textureNames.getCount(), 1);
  EXPECT_STREQ(red.textureNames[0].getChars(), "brick");
  TextureCoordChannel& uv = *mesh.getTextureCoordChannel(0);
  ASSERT_EQ(uv.coords.getCount(), 4);
  EXPECT_FLOAT_EQ(uv.coords[3].u, 0.25f);
  EXPECT_FLOAT_EQ(uv.coords[3].v, 0.25f);
  ASSERT_EQ(mesh.getTextureFaceChannel(0)->faces.getCount(), 2);
  // The texture corners are reversed together with the vertices: the second triangle is 3 2 0, so
  // its first texture index is 3 as well. If just one of the two lists were reversed, the picture
  // would be attached to the wrong corners.
  EXPECT_EQ(mesh.getTextureFaceChannel(0)->faces[1].index[0], 3);

  // The child shares the coordinates by USE and splits its quad.
  Mesh& child = *scene->getMesh(1);
  EXPECT_EQ(triangles(child), "2 1 0|3 2 0|");
  EXPECT_TRUE(child.materials[0].twoSided);
  EXPECT_FLOAT_EQ(scene->getOneMesh(1)->getTranslation().y, 1.0f);

  OneCamera& camera = *scene->getOneCamera(0);
  EXPECT_STREQ(camera.getName().getChars(), "Cam");
  EXPECT_FLOAT_EQ(camera.getFieldOfView(), 0.8f);
  EXPECT_FLOAT_EQ(camera.getPosition().z, -20.0f);
  EXPECT_FLOAT_EQ(camera.getOrientation().w, -0.5f);

  // The cast is not checked at run time, so it relies on the file's first light being a point
  // light; the type is compared right after it. The other tests that cast lights rely on file
  // order in the same way.
  OnePointLight& lamp = static_cast<OnePointLight&>(*scene->getOneLight(0));
  EXPECT_EQ(lamp.getType(), OneLight::kPoint);
  EXPECT_TRUE(lamp.isOn());
  EXPECT_FLOAT_EQ(lamp.getIntensity(), 0.5f);
  EXPECT_FLOAT_EQ(lamp.getColor().b, 0.25f);
  EXPECT_FLOAT_EQ(lamp.getLocation().z, -3.0f);
  EXPECT_FLOAT_EQ(lamp.getRadius(), 10.0f);
  EXPECT_FLOAT_EQ(lamp.getAttenuation().x, 1.0f);

  Timer& clock = *scene->getOneTimer(0);
  EXPECT_TRUE(clock.getLoop());
  EXPECT_FLOAT_EQ(clock.getCycleInterval(), 4.0f);
  PositionInterPolator& path = *scene->getOnePositionInterPolator(0);
  ASSERT_EQ(path.getKeyCount(), 3);
  EXPECT_FLOAT_EQ(path.getKeyValue(2).x, 3.0f);

  // Node names are kept whole, hyphens included, while the field names lose their part before the
  // underscore: "set_translation" arrives as "translation".
  const struct {
    const char *from, *to, *fromField, *toField;
  } routes[] = {{"Clock", "Box01-POS-INTERP", "changed", "fraction"},
                {"Box01-POS-INTERP", "Box01", "changed", "translation"}};
  for (int i = 0; i < 2; ++i) {
    Route& route = *scene->getRoute(i);
    EXPECT_STREQ(route.getFromNode().getChars(), routes[i].from);
    EXPECT_STREQ(route.getToNode().getChars(), routes[i].to);
    EXPECT_STREQ(route.getFromField().getChars(), routes[i].fromField);
    EXPECT_STREQ(route.getToField().getChars(), routes[i].toField);
  }
  ASSERT_TRUE(scene->link());
  // The parent that was known as the text "Box01" above is now the node itself. The comparison is
  // of addresses, so a second node of the same name would not pass.
  EXPECT_EQ(scene->getOneMesh(1)->getParent(), &box);
}

// The texture directory a test's pictures are in, for as long as it runs.
class TexturePath {
 public:
  // The old value is taken in the initialiser, which runs before the body overwrites the setting;
  // taken any later, it would be the test's own path.
  explicit TexturePath(const std::string& path) : saved(iniFile.getString("texturePath")) {
    iniFile.setString("texturePath", path.c_str());
  }
  // Putting the setting back in the destructor also covers a failed ASSERT, which returns from the
  // middle of the test and would skip a plain statement at its end.
  ~TexturePath() { iniFile.setString("texturePath", saved); }
  // A copy would put the old path back when it is destroyed, while the test that made the first
  // object may still need its own directory.
  TexturePath(const TexturePath&) = delete;
  TexturePath& operator=(const TexturePath&) = delete;

 private:
  String saved;
};

// Textures are JPEG pictures of the texture directory, named by the url's
// file name without its extension: a url of another kind is looked for as
// "<name>.jpg" there, and when that picture is missing the console names it
// and the url once; a ".jpg" url in any case, one without an extension and
// one whose picture is there are taken silently.
TEST_F(VrmlConversion, ATextureUrlOfAnotherKindNamesThePictureLookedFor) {
  // The name starts after the last slash or backslash and ends at the first dot, with its letters'
  // case kept: "C:\maps\wood.jpeg" gives "wood" and "Brick.JPG" gives "Brick". "wood.old.jpg" also
  // gives "wood", and it is told, because the picture looked for is wood.jpg and not the one the
  // url names.
  const struct {
    const char* url;
    const char* name;
    bool told;
  } rows[] = {
      {"maps\\brick.jpg", "brick", false}, {"Brick.JPG", "Brick", false},        {"brick", "brick", false},
      {"maps/wood.png", "wood", true},     {"C:\\maps\\wood.jpeg", "wood", true}, {"wood.old.jpg", "wood", true},
      {"maps/stone.png", "stone", false},
  };
  TempDir pictures;
  // The stream is a temporary, so the file is closed before anything is converted. Its text is no
  // real JPEG: the conversion asks whether the picture is there and does not decode it, which is
  // what keeps the "maps/stone.png" row silent.
  std::ofstream(pictures.file("stone.jpg")) << "a picture";
  // Declared after the directory and so destroyed before it: the setting stops pointing at the
  // directory before that goes away.
  const TexturePath textures(pictures.path());
  debug.expectOnConsole("texture url not a .jpg picture", "urls of other kinds");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.url);
    fresh();
    RefPtr<MeshContainer> scene = convert(std::string("DEF T Transform { children [ Shape {\n appearance Appearance {\n"
                                                      "  texture ImageTexture { url \"") +
                                          row.url + "\" } } } ] }");
    const Mesh& mesh = *scene->getMesh(0);
    ASSERT_EQ(mesh.materials.getCount(), 1);
    ASSERT_EQ(mesh.materials[0].textureNames.getCount(), 1);
    EXPECT_STREQ(mesh.materials[0].textureNames[0].getChars(), row.name);
    const std::string told = "VrmlImport::createMeshContainer - texture url not a .jpg picture, looked for as " +
                             std::string(categoryDirectory("Textures").getChars()) + row.name + ".jpg:" + row.url +
                             " line 3";
    // The whole console is compared, so a message told twice fails just as a missing one does, and
    // the silent rows must leave no line at all.
    EXPECT_EQ(debug.consoleLines(), row.told ? std::vector<std::string>{told} : std::vector<std::string>());
  }
}

// One polygon of four points with index lists that hold one entry each. The file says
// colorPerVertex FALSE but has no normalPerVertex, and its one normal index still serves the whole
// face: normals count per face unless the file says otherwise.
TEST_F(VrmlConversion, CompactSceneNormalsColoursAndLights) {
  RefPtr<MeshContainer> scene = convert(compactScene);
  Mesh& mesh = *scene->getMesh(0);
  // The last polygon may end without a separator.
  EXPECT_EQ(triangles(mesh), "2 1 0|3 2 0|");
  // A normal has its z turned round like a point but is not divided by ten, so 0 0 1 becomes z -1
  // and keeps its length.
  EXPECT_FLOAT_EQ(mesh.normals[0].z, -1.0f);
  // One normal and one colour per face: both triangles of the quad take them.
  for (int t = 0; t < 2; ++t) {
    EXPECT_EQ(mesh.triangles[t].normal[2], 0);
    EXPECT_EQ(mesh.triangles[t].color[0], 1);
    EXPECT_EQ(mesh.triangles[t].color[2], 1);
  }
  ASSERT_EQ(mesh.materials.getCount(), 1);  // given, as no Appearance was
  EXPECT_TRUE(mesh.materials[0].lit);

  OneDirectionalLight& sun = static_cast<OneDirectionalLight&>(*scene->getOneLight(0));
  EXPECT_TRUE(sun.isOn());
  EXPECT_FLOAT_EQ(sun.getDirection().z, -1.0f);
  OneSpotLight& spot = static_cast<OneSpotLight&>(*scene->getOneLight(1));
  EXPECT_FALSE(spot.isOn());  // no "on" field
  // The location is scaled and turned, from z 10 to -1. The direction is only turned, from z -1 to
  // 1, and the two angles after it stay as they are written. The file gives no radius, so the last
  // value is the default.
  EXPECT_FLOAT_EQ(spot.getLocation().z, -1.0f);
  EXPECT_NEAR(spot.getDirection().z, 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(spot.getBeamWidth(), 0.5f);
  EXPECT_FLOAT_EQ(spot.getCutOffAngle(), 0.7f);
  EXPECT_FLOAT_EQ(spot.getRadius(), 1.0f);

  RotationInterPolator& spin = *scene->getOneRotationInterPolator(0);
  ASSERT_EQ(spin.getKeyCount(), 2);
  // The file's last key is an angle of 3 about the y axis; it changes sign exactly as a node's own
  // rotation does, so that an animated node turns the same way as a still one.
  EXPECT_FLOAT_EQ(spin.getKeyValue(1).w, -3.0f);
}

// Nodes with empty bodies show the values the conversion falls back on. They are this converter's
// own, and a scene that leaves a field out is seen with them, so changing one changes how such
// scenes look.
TEST_F(VrmlConversion, NodeDefaultsAndConversionRules) {
  RefPtr<MeshContainer> scene = convert(
      "DEF V Viewpoint { } DEF T TimeSensor { } DEF P PointLight { } "
      "DEF C ColorInterpolator { key [ 0 1 ] keyValue [ 1 0.5 0, 0 0 1 ] } "
      "DEF K CoordinateInterpolator { key [ 0 1 ] keyValue [ 10 0 0, 0 0 10 ] } "
      "DEF Empty Transform { } "
      "DEF Late Transform { children [ ] translation 10 10 10 }");
  EXPECT_FLOAT_EQ(scene->getOneCamera(0)->getFieldOfView(), 0.6024f);
  EXPECT_FLOAT_EQ(scene->getOneTimer(0)->getCycleInterval(), 1.0f);
  EXPECT_FALSE(scene->getOneTimer(0)->getLoop());
  OnePointLight& p = static_cast<OnePointLight&>(*scene->getOneLight(0));
  // A light without an "on" field is off, while its colour and radius fall back on one.
  EXPECT_FALSE(p.isOn());
  EXPECT_FLOAT_EQ(p.getColor().g, 1.0f);
  EXPECT_FLOAT_EQ(p.getRadius(), 1.0f);
  // Colours travel unchanged.
  PositionInterPolator& colours = *scene->getOnePositionInterPolator(0);
  // A colour interpolator becomes a position interpolator, but its values skip the change of
  // coordinates: 0.5 stays 0.5 and a blue of 1 stays 1. The coordinate interpolator below does go
  // through it, so 10 becomes 1 in x and -1 in z.
  EXPECT_FLOAT_EQ(colours.getKeyValue(0).y, 0.5f);
  EXPECT_FLOAT_EQ(colours.getKeyValue(1).z, 1.0f);
  CoordKeys& keys = *scene->getOneCoordInterPolator(0)->getCoordKeys();
  ASSERT_EQ(keys.keyValues.getCount(), 2);
  EXPECT_FLOAT_EQ(keys.keyValues[0].x, 1.0f);
  EXPECT_FLOAT_EQ(keys.keyValues[1].z, -1.0f);
  ASSERT_EQ(scene->getOneMeshCount(), 2);
  // A Transform without children keeps the node's own defaults; fields
  // written after the children list do not reach the node.
  EXPECT_FLOAT_EQ(scene->getOneMesh(0)->getScale().x, 0.0f);
  EXPECT_FLOAT_EQ(scene->getOneMesh(1)->getScale().x, 1.0f);
  EXPECT_FLOAT_EQ(scene->getOneMesh(1)->getTranslation().x, 0.0f);
}

// The node name is the text before the dot. The field is what follows the first underscore after
// it, so "set_rotation_now" gives "rotation_now" and not "now". An end without a dot, without an
// underscore or with nothing after the underscore has an empty field, and the route is kept all
// the same. A route inside a Transform takes its place in file order, here index 1.
TEST_F(VrmlConversion, RouteEndsSplitAtTheDotAndTheUnderscore) {
  RefPtr<MeshContainer> scene = convert(
      "ROUTE Clock.fraction_changed TO Path.set_fraction "
      "DEF T Transform { ROUTE Path.value_changed TO T.set_rotation_now children [ ] } "
      "ROUTE Alone TO Other.plain "
      "ROUTE A.b TO C.d_");
  const struct {
    const char *from, *to, *fromField, *toField;
  } expected[] = {{"Clock", "Path", "changed", "fraction"},
                  {"Path", "T", "changed", "rotation_now"},
                  {"Alone", "Other", "", ""},
                  {"A", "C", "", ""}};
  ASSERT_EQ(scene->getRouteCount(), 4);
  for (int i = 0; i < 4; ++i) {
    Route& route = *scene->getRoute(i);
    EXPECT_STREQ(route.getFromNode().getChars(), expected[i].from) << i;
    EXPECT_STREQ(route.getToNode().getChars(), expected[i].to) << i;
    EXPECT_STREQ(route.getFromField().getChars(), expected[i].fromField) << i;
    EXPECT_STREQ(route.getToField().getChars(), expected[i].toField) << i;
  }
}

// A polygon is cut into a fan around its first corner, with the corners of each triangle reversed:
// 0 1 2 3 4 gives 2 1 0, then 3 2 0, then 4 3 0. A polygon with a bad index in one of its lists is
// left out whole, and the good ones around it are kept.
TEST_F(VrmlConversion, PolygonsAreTriangulatedAndBadIndicesSkipped) {
  const struct {
    const char* faceSet;
    const char* expected;
    const char* report;  // start of the debug line, or ""
  } cases[] = {
      {"coordIndex [ 0 1 2 -1 ]", "2 1 0|", ""},
      {"coordIndex [ 0 1 2 3 -1 ]", "2 1 0|3 2 0|", ""},
      {"coordIndex [ 0 1 2 3 4 -1 1 2 3 -1 ]", "2 1 0|3 2 0|4 3 0|3 2 1|", ""},
      {"coordIndex [ 0 1 2 -1 2 3 4 ]", "2 1 0|4 3 2|", ""},
      {"coordIndex [ ]", "", ""},
      {"coordIndex [ 0 1 -1 0 1 2 -1 ]", "2 1 0|", "VrmlImport::createMeshContainer - faces with fewer than three"},
      {"coordIndex [ 0 1 9 -1 0 1 2 -1 ]", "2 1 0|", "VrmlImport::createMeshContainer - faces with an index out"},
      {"coordIndex [ 0 1 -2 -1 0 1 2 -1 ]", "2 1 0|", "VrmlImport::createMeshContainer - faces with an index out"},
      {"coordIndex [ 0 1 2 -1 0 2 3 -1 ] normalPerVertex TRUE normalIndex [ 0 0 0 -1 0 0 7 -1 ]", "2 1 0|",
       "VrmlImport::createMeshContainer - faces with an index out"},
      {"coordIndex [ 0 1 2 -1 0 2 3 -1 ] normalIndex [ 0 ]", "2 1 0|",
       "VrmlImport::createMeshContainer - faces with an index out"},
      {"coordIndex [ 0 1 2 -1 0 2 3 -1 ] colorIndex [ 0 0 0 -1 0 0 5 -1 ]", "2 1 0|",
       "VrmlImport::createMeshContainer - faces with an index out"},
      {"coordIndex [ 0 1 2 -1 0 2 3 -1 ] texCoordIndex [ 0 1 2 -1 0 1 4 -1 ]", "2 1 0|",
       "VrmlImport::createMeshContainer - faces with an index out"},
      // An empty index list, as exporters write them, is no list at all; a
      // short one still leaves out the faces it has no entry for.
      {"coordIndex [ 0 1 2 -1 0 2 3 -1 ] colorIndex [ ]", "2 1 0|3 2 0|", ""},
      {"coordIndex [ 0 1 2 -1 0 2 3 -1 ] normalIndex [ ]", "2 1 0|3 2 0|", ""},
      {"coordIndex [ 0 1 2 -1 0 2 3 -1 ] normalPerVertex TRUE normalIndex [ ]", "2 1 0|3 2 0|", ""},
      {"coordIndex [ 0 1 2 -1 0 2 3 -1 ] texCoordIndex [ ]", "2 1 0|3 2 0|", ""},
      {"coordIndex [ 0 1 2 -1 0 2 3 -1 ] colorIndex [ 0 0 0 -1 ]", "2 1 0|",
       "VrmlImport::createMeshContainer - faces with an index out"},
  };
  for (const auto& c : cases) {
    fresh();
    // The shared part has five points, one normal, one colour and four texture coordinates, so the
    // valid indices are 0 to 4, 0, 0, and 0 to 3. In coordIndex -1 ends a polygon, while -2 is an
    // index out of range. Without colorPerVertex the colour indices are read per corner, which is
    // why the list 0 0 0 -1 serves the first face and none after it.
    RefPtr<MeshContainer> scene = convert(
        std::string("DEF T Transform { children [ Shape { geometry DEF F IndexedFaceSet { "
                    "coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 0 2 0 ] } "
                    "normal Normal { vector [ 0 0 1 ] } color Color { color [ 1 0 0 ] } "
                    "texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] } ") +
        c.faceSet + " } } ] }");
    Mesh& mesh = *scene->getMesh(0);
    EXPECT_EQ(triangles(mesh), c.expected) << c.faceSet;
    // Texture faces run parallel to the triangles, so a polygon that is left out must be missing
    // from both lists; otherwise each later triangle would take its neighbour's texture corners. A
    // mesh without a channel counts as zero.
    EXPECT_EQ(mesh.textureFaceChannels.getCount() > 0 ? mesh.getTextureFaceChannel(0)->faces.getCount() : 0,
              mesh.triangles.getCount())
        << c.faceSet;
    if (*c.report != '\0') {
      EXPECT_TRUE(loggedStart(c.report)) << c.faceSet;
    } else {
      EXPECT_EQ(debug.consoleLines(), std::vector<std::string>()) << c.faceSet;
    }
    EXPECT_TRUE(scene->link()) << c.faceSet;
  }
}

// Each face set's indices are shifted by the vertices already in the mesh: B's 0 1 2 becomes 3 4 5
// and C's becomes 6 7 8, which reads 5 4 3 and 8 7 6 once reversed. The mesh takes the name of the
// last face set.
TEST_F(VrmlConversion, ShapesOfOneTransformFillOneMesh) {
  RefPtr<MeshContainer> scene = convert(
      "DEF T Transform { children [ "
      "Shape { appearance Appearance { material Material { diffuseColor 1 0 0 } } "
      "        geometry DEF A IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
      "        texCoord TextureCoordinate { point [ 0 0, 1 0, 0 1 ] } "
      "        coordIndex [ 0 1 2 -1 ] texCoordIndex [ 0 1 2 -1 ] } } "
      "Shape { geometry DEF B IndexedFaceSet { coord Coordinate { point [ 5 0 0, 6 0 0, 5 1 0 ] } "
      "        coordIndex [ 0 1 2 -1 ] ccw TRUE } "
      "        appearance Appearance { material Material { diffuseColor 0 1 0 } } } "
      "Shape { appearance Appearance { material Material { diffuseColor 0 0 1 } } "
      "        geometry DEF C IndexedFaceSet { coord Coordinate { point [ 9 0 0, 9 1 0, 8 0 0 ] } "
      "        coordIndex [ 0 1 2 -1 ] } } ] }");
  Mesh& mesh = *scene->getMesh(0);
  EXPECT_STREQ(mesh.getName().getChars(), "C");
  EXPECT_EQ(triangles(mesh), "2 1 0|5 4 3|8 7 6|");
  ASSERT_EQ(mesh.materials.getCount(), 3);
  // B's face set comes before its Appearance and uses material 0.
  EXPECT_EQ(mesh.triangles[1].material, 0);
  EXPECT_EQ(mesh.triangles[2].material, 2);
  EXPECT_FLOAT_EQ(mesh.materials[2].diffuse.b, 1.0f);
  EXPECT_FALSE(mesh.materials[0].twoSided);  // B's ccw went to material 0
  // Face sets without texture coordinates point at one default coordinate.
  TextureFaceChannel& faces = *mesh.getTextureFaceChannel(0);
  // A brings coordinates 0 to 2, B adds its default one as 3 and C adds its own as 4, five in all.
  // The corners of B and C point at those single entries, so their triangles still have texture
  // faces.
  EXPECT_EQ(mesh.getTextureCoordChannel(0)->coords.getCount(), 5);
  EXPECT_EQ(faces.faces[0].index[0], 2);
  EXPECT_EQ(faces.faces[1].index[0], 3);
  EXPECT_EQ(faces.faces[2].index[2], 4);
  EXPECT_TRUE(scene->link());
}

// The nodes under a Switch are not converted: Hidden is missing from the four meshes and its light
// from the count. The Switch's ROUTE is kept even so, and the scene links although the route leads
// to a node that is not in it.
TEST_F(VrmlConversion, SwitchesSpheresAndGeometryByUse) {
  RefPtr<MeshContainer> scene = convert(
      "DEF Clock TimeSensor { } "
      "DEF S Switch { whichChoice 0 choice [ DEF Hidden Transform { children [ DEF L PointLight { } ] } ] "
      "  ROUTE Clock.fraction_changed TO Hidden.set_fraction } "
      "DEF Ball Transform { children [ Shape { geometry Sphere { radius 3 } } ] } "
      "DEF Odd Transform { children [ Shape { geometry Sphere { } } "
      "  Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0 ] } coordIndex [ 0 0 0 -1 ] } } ] } "
      "DEF Orig Transform { children [ Shape { geometry DEF Tri IndexedFaceSet { "
      "  coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 -1 ] } } ] } "
      "DEF Copy Transform { children [ Shape { geometry USE Tri } ] }");
  ASSERT_EQ(scene->getOneMeshCount(), 4);
  EXPECT_EQ(scene->getOneLightCount(), 0);
  ASSERT_EQ(scene->getRouteCount(), 1);
  EXPECT_STREQ(scene->getRoute(0)->getToNode().getChars(), "Hidden");
  OneMesh& ball = *scene->getOneMesh(0);
  EXPECT_TRUE(ball.isSphere());
  EXPECT_TRUE(ball.getMesh().isNull());
  // The radius is not divided by ten as points are: 3 in the file is 3 here.
  EXPECT_FLOAT_EQ(ball.getRadius(), 3.0f);
  // Geometry after a sphere has no mesh to go into: skipped, reported.
  EXPECT_TRUE(scene->getOneMesh(1)->getMesh().isNull());
  EXPECT_TRUE(loggedStart("VrmlImport::createMeshContainer - geometry after a sphere skipped:Odd"));
  // Until the scene is linked, the copy knows its geometry by the name "Tri". Linking makes both
  // nodes hold the same mesh object, so a change made through one is seen by the other.
  EXPECT_STREQ(scene->getOneMesh(3)->getSource().getChars(), "Tri");
  ASSERT_TRUE(scene->link());
  EXPECT_EQ(scene->getMesh(3).get(), scene->getMesh(2).get());
}

// A node the reader does not read ends a Transform's children list at the
// first "]" inside it, and the nodes after it are lost: the conversion says
// at which node and line (the first such list, counting the others), and
// that nothing is drawn when nothing is. Where no node follows in the list
// (a grouping node as the last child, the usual export), nothing is lost
// and nothing is told; but the list around it that its brackets end early
// in turn can lose one, and then the node that began it is told. A node
// passed over that holds no bracket ends no list and is not told.
TEST_F(VrmlConversion, AChildrenListEndedByANodeNotReadIsTold) {
  const std::string tri = "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
                          "coordIndex [ 0 1 2 -1 ] } }";
  // The first closing bracket in this text is that of the point list, and it is the one that ends
  // the children list around it. What follows is then read at the top level, where a Shape is
  // passed over.
  const std::string lines = "Shape { geometry DEF L IndexedLineSet { coord Coordinate { point [ 0 0 0, 1 1 1 ] } "
                            "coordIndex [ 0, 1, -1 ] colorPerVertex FALSE } }";
  const std::string ended =
      "children list ended early at a node the reader does not read, the nodes after it not read:";
  const std::string told = "VrmlImport::createMeshContainer - ";
  const struct {
    const char* what;
    std::string text;
    std::string line;  // the console's one line, empty for none
    int triangles;
  } rows[] = {
      {"a line set before a face set: nothing drawn", "DEF T Transform { children [\n" + lines + "\n" + tri + " ] }",
       told + "nothing to draw: " + ended + "IndexedLineSet line 2", 0},
      {"a line set between two face sets", "DEF T Transform { children [\n" + tri + "\n" + lines + "\n" + tri + " ] }",
       told + ended + "IndexedLineSet line 3", 1},
      {"a line set last in its list: nothing lost", "DEF T Transform { children [\n" + tri + "\n" + lines + " ] }", "",
       1},
      {"a grouping node: its own list's bracket, its nodes read before it",
       "DEF T Transform { children [\n Group {\n  children [\n" + tri + " ] }\n" + tri + " ] }",
       told + ended + "Group line 2", 1},
      {"a grouping node last in its list: nothing lost",
       "DEF T Transform { children [\n" + tri + "\n Group {\n  children [\n" + tri + " ] } ] }", "", 2},
      {"a grouping node last in a Transform followed by a node: the grouping node told",
       "DEF A Transform { children [\n DEF B Transform { children [\n Group { children [\n" + tri + " ] } ] }\n" + tri +
           " ] }",
       told + ended + "Group line 3", 1},
      {"a bracket after a node the Shape passed over: the Shape's",
       "DEF T Transform { children [\n\n Shape { geometry Box { size 1 1 1 } extra [ 1 ] } " + tri + " ] }",
       told + "nothing to draw: " + ended + "Shape line 3", 0},
      {"two lists ended early",
       "DEF A Transform { children [ " + lines + " " + tri + " ] }\nDEF B Transform { children [ " + lines + " " + tri +
           " ] }",
       told + "nothing to draw: " + ended + "IndexedLineSet line 1, and 1 more", 0},
      {"a node passed over without brackets",
       "DEF T Transform { children [ Shape { geometry Cone { } } " + tri + " ] }", "", 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    fresh();
    RefPtr<MeshContainer> scene = convert(row.text);
    // This local hides the helper of the same name that lists a mesh's triangles, so the helper
    // cannot be called inside this loop.
    int triangles = 0;
    for (int i = 0; i < scene->getOneMeshCount(); ++i) {
      if (!scene->getMesh(i).isNull()) triangles += scene->getMesh(i)->triangles.getCount();
    }
    EXPECT_EQ(triangles, row.triangles);
    EXPECT_EQ(debug.consoleLines(), row.line.empty() ? std::vector<std::string>() : std::vector<std::string>{row.line});
    // An implication: where a line is expected, the importer must also say that it told a fault.
    // Rows without a line leave that open.
    EXPECT_TRUE(importer->toldFault() || row.line.empty());
  }
}

// Transforms without DEF are named after the token before them; nested ones
// must still hang below their own parents.
TEST_F(VrmlConversion, AnonymousNestedTransformsKeepTheirParents) {
  // The three inner Transforms all get the name "[", the token before each of them, so a search
  // for the parent by name could not tell them apart.
  RefPtr<MeshContainer> scene = convert(
      "Transform { children [ Transform { translation 10 0 0 children [ "
      "Transform { translation 0 10 0 children [ Transform { translation 0 0 10 children [ ] } ] } ] } ] }");
  ASSERT_EQ(scene->getOneMeshCount(), 4);
  ASSERT_TRUE(scene->link());
  for (int i = 1; i < 4; ++i) EXPECT_EQ(scene->getOneMesh(i)->getParent(), scene->getOneMesh(i - 1).get()) << i;
  scene->update(0.0);
  // The steps of ten along x, y and z add up through the chain of parents to 1, 1, -1. A node hung
  // below the wrong parent would lack at least one of them.
  Vector p = scene->getOneMesh(3)->getWorldMatrix().getPosition();
  EXPECT_NEAR(p.x, 1.0f, 1e-5f);
  EXPECT_NEAR(p.y, 1.0f, 1e-5f);
  EXPECT_NEAR(p.z, -1.0f, 1e-5f);
}

// Broken files end to end: the reader reports, the conversion builds what
// was read, the scene links and draws; nothing crashes or hangs.
TEST_F(VrmlConversion, BrokenFilesGiveUsableScenes) {
  // Far beyond the 511 characters a token keeps; it serves once as a name and once in the place of
  // a number.
  const std::string longToken(5000, 'x');
  std::string deep;
  // More levels than the reader follows and none of them closed, so the face set in the middle is
  // passed over.
  for (int i = 0; i < 400; ++i) deep += "Transform { children [ ";
  deep += "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0 1 0 0 0 1 0 ] } "
          "coordIndex [ 0 1 2 -1 ] } }";
  const struct {
    const char* name;
    std::string text;
    // An empty report means that the row asks for no message, not that the console must stay
    // silent. In the row with the huge index, 2147483647 plus the three vertices of the first
    // shape would overflow an int, so an index has to be checked before it is shifted.
    const char* report;
  } cases[] = {
      {"unterminated brackets",
       "DEF T Transform { children [ Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0 1 0 0 "
       "0 1 0 ] } coordIndex [ 0 1 2 -1 ",
       ""},
      {"indices out of range",
       "DEF T Transform { children [ Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0 ] } "
       "coordIndex [ 0 1 2 -1 7 8 9 -1 ] } } ] }",
       "VrmlImport::createMeshContainer - faces with an index out"},
      {"USE of an unknown name",
       "DEF T Transform { children [ Shape { appearance Appearance { material USE Nothing } geometry "
       "IndexedFaceSet { coord USE Nowhere coordIndex [ 0 1 2 -1 ] } } ] }",
       "VrmlImport::getSectionByName - section not found"},
      {"very deep nesting", deep, ""},
      {"very long token", "DEF " + longToken + " Transform { children [ ] } DEF L PointLight { color " + longToken +
                              " 1 1 }",
       ""},
      {"cut off", std::string(exporterScene).substr(0, 900), ""},
      {"huge index after an offset",
       "DEF T Transform { children [ "
       "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0 1 0 0 0 1 0 ] } coordIndex [ 0 1 2 ] } } "
       "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0 1 0 0 0 1 0 ] } "
       "coordIndex [ 0 1 2147483647 -1 ] normal Normal { vector [ 0 0 1 ] } normalIndex [ 2147483647 ] } } ] }",
       "VrmlImport::createMeshContainer - faces with an index out"},
      {"array without bracket", "DEF T Transform { children [ Shape { geometry IndexedFaceSet { coordIndex 0 1 2 } } ] }",
       "VrmlImport::readArrayCoordIndex - couldn't read array"},
  };
  for (const auto& c : cases) {
    fresh();
    RefPtr<MeshContainer> scene = convert(c.text);
    if (*c.report != '\0') {
      EXPECT_TRUE(loggedStart(c.report)) << c.name;
    }
    for (int i = 0; i < scene->getOneMeshCount(); ++i) {
      RefPtr<Mesh> mesh = scene->getMesh(i);
      if (mesh.isNull()) continue;
      for (int t = 0; t < mesh->triangles.getCount(); ++t) {
        for (int k = 0; k < 3; ++k) {
          // Whatever the file held, a triangle that reaches the mesh must point at vertices that
          // exist, because drawing uses these indices as they are.
          EXPECT_GE(mesh->triangles[t].vertex[k], 0) << c.name;
          EXPECT_LT(mesh->triangles[t].vertex[k], mesh->vertices.getCount()) << c.name;
        }
      }
    }
    EXPECT_TRUE(scene->link()) << c.name;
    scene->update(0.0);
    renderer->beginScene();
    scene->render(Matrix());
    renderer->endScene();
  }
}

// Converting a huge tree is a long step a stop signal can end: a face set
// of many polygons, like a tree of many nodes, looks at the stop request at
// least once per conversionPassesPerStopLook polygons or nodes.
TEST_F(VrmlConversion, ConvertingLooksAtTheStopRequestEverySoManyPasses) {
  const int period = VrmlImport::conversionPassesPerStopLook;
  // Three periods of polygons ask for at least three looks; the one period of nodes below asks for
  // at least one.
  const int polygons = 3 * period;
  std::string faces = "DEF T Transform { children [ Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 "
                      "0, 1 0 0, 0 1 0 ] } coordIndex [";
  for (int i = 0; i < polygons; ++i) faces += " 0 1 2 -1";
  faces += " ] } } ] }";
  const int transforms = period;
  std::string nodes;
  for (int i = 0; i < transforms; ++i) nodes += "DEF N" + std::to_string(i) + " Transform { }\n";
  const struct {
    const char* what;
    // A reference, so the long texts are not copied into the table; both strings must outlive it.
    const std::string& source;
    int looks;
    int meshes;
    int triangles;  // of the first mesh
  } cases[] = {{"one face set of many polygons", faces, polygons / period, 1, polygons},
               {"many nodes", nodes, transforms / period, transforms, 0}};
  Renderer& r = start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The steps of a conversion are written out here because parsing looks at the stop request
    // too. The counter is made after parse(), so it sees the looks of the conversion alone.
    importer = new VrmlImport(&r);
    importer->setText(c.source.data(), static_cast<int>(c.source.size()));
    importer->parse();
    StopLooks looks;
    RefPtr<MeshContainer> scene(importer->createMeshContainer());
    EXPECT_GE(looks.count(), c.looks);
    ASSERT_EQ(scene->getOneMeshCount(), c.meshes);
    EXPECT_EQ(scene->getMesh(0)->triangles.getCount(), c.triangles);
  }
}

}  // namespace
