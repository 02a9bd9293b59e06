// The objects of the default data, loaded through the object manager as the
// parts load them, converted and linked: the counts each user relies on,
// the names it looks up, its animations, its size and where its cameras
// stand, and the material rules of the effects that draw them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "foundation/IniFile.h"
#include "foundation/wFile.h"
#include "rendering/RendererFixture.h"
#include "scene/MeshContainer.h"
#include "scene/RM_Object.h"
#include "support/DefaultData.h"
#include "support/TempDir.h"

namespace {

struct ObjectCase {
  const char* name;
  int nodes;
  int cameras;
  int lights;
  int timers;
  int positionInterpolators;
  int rotationInterpolators;
  int coordInterpolators;
  int routes;
  float minRadius;  // of the linked scene's bounds, engine units
  float maxRadius;
  std::vector<const char*> animatedNodes;  // placed or shaped differently at two times
};

const ObjectCase kObjects[] = {
    {"dorinobj1", 3, 0, 0, 1, 0, 1, 0, 2, 25, 55, {"fins"}},
    {"raumstation", 2, 0, 1, 1, 0, 1, 0, 2, 55, 75, {"station"}},
    {"colorama", 1, 0, 0, 1, 0, 1, 0, 2, 15, 30, {"knot"}},
    {"hakenbogen", 4, 1, 2, 3, 2, 4, 0, 12, 4, 8, {"arc1", "arc2", "arc3"}},
    {"lyrictest", 1, 0, 0, 1, 1, 0, 0, 2, 0.01f, 0.8f, {"line"}},  // linked at its start: shrunk
    {"strophe02_zeile05", 1, 0, 0, 1, 1, 0, 0, 2, 0.01f, 0.8f, {"line"}},
    {"flag", 7, 0, 0, 0, 0, 0, 0, 0, 150, 220, {}},
    {"envitest1", 1, 0, 0, 0, 0, 0, 0, 0, 50, 100, {}},
    {"blossom", 1, 0, 0, 0, 0, 0, 0, 0, 3, 6, {}},
    {"norvikfont", 44, 0, 0, 0, 0, 0, 0, 0, 0.5f, 20, {}},
    {"viewertest", 12, 1, 3, 1, 1, 1, 1, 6, 1.5f, 2.5f, {"head", "antenna", "belly"}},
    {"testscene", 7, 0, 0, 1, 0, 1, 0, 2, 550, 650, {"crystal"}},
    {"scriptscene", 12, 3, 1, 3, 1, 2, 1, 8, 3, 5, {"spinner", "wave"}},
    {"landscape", 1, 0, 0, 0, 0, 0, 0, 0, 100, 200, {}},
    {"vyncube", 1, 0, 1, 0, 0, 0, 0, 0, 1.5f, 2, {}},
};

class DefaultObjects : public RendererFixture {
 protected:
  void SetUp() override {
    RendererFixture::SetUp();
    setResourceManagerRenderer(&start());
    rmObject.setSettings(&switches);  // no VYN conversion: the files as they are
  }
  void TearDown() override {
    rmObject.setSettings(nullptr);
    setResourceManagerRenderer(nullptr);
    RendererFixture::TearDown();
  }
  RefPtr<MeshContainer> load(const char* name) {
    RefPtr<MeshContainer> scene = rmObject.getObject(name);
    scene->startTimers(0);
    return scene;
  }

  DefaultDataScope data;
  IniFile switches;
};

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

bool hasTriangles(MeshContainer& scene, int i) {
  RefPtr<Mesh> mesh = scene.getMesh(i);
  return !mesh.isNull() && mesh->triangles.getCount() > 0;
}

// Every vertex of every drawable node (but the one named `except`), placed
// in the scene.
std::vector<Vector> worldVertices(MeshContainer& scene, const char* except = "") {
  std::vector<Vector> points;
  for (int i = 0; i < scene.getOneMeshCount(); ++i) {
    if (!hasTriangles(scene, i) || scene.getOneMesh(i)->getName() == String(except)) continue;
    Matrix world = scene.getOneMesh(i)->getWorldMatrix();
    RefPtr<Mesh> mesh = scene.getMesh(i);
    for (int v = 0; v < mesh->vertices.getCount(); ++v) {
      Vector p = mesh->vertices[v];
      p.transformCoord(world);
      points.push_back(p);
    }
  }
  return points;
}

float nearestDistance(const std::vector<Vector>& points, const Vector& from) {
  float nearest = 1e30f;
  for (const Vector& p : points) nearest = std::min(nearest, (p - from).length());
  return nearest;
}

TEST_F(DefaultObjects, EachImportsConvertsAndLinksWithItsCountsAndNames) {
  for (const ObjectCase& c : kObjects) {
    SCOPED_TRACE(c.name);
    DebugCapture lines;
    RefPtr<MeshContainer> scene = load(c.name);
    ASSERT_TRUE(scene->isLinked());
    EXPECT_EQ(c.nodes, scene->getOneMeshCount());
    EXPECT_EQ(c.cameras, scene->getOneCameraCount());
    EXPECT_EQ(c.lights, scene->getOneLightCount());
    EXPECT_EQ(c.timers, scene->getTimerCount());
    EXPECT_EQ(c.positionInterpolators, scene->getPositionInterPolatorCount());
    EXPECT_EQ(c.rotationInterpolators, scene->getRotationInterPolatorCount());
    EXPECT_EQ(c.coordInterpolators, scene->getCoordInterPolatorCount());
    EXPECT_EQ(c.routes, scene->getRouteCount());
    EXPECT_GE(scene->getBounds().radius, c.minRadius);
    EXPECT_LE(scene->getBounds().radius, c.maxRadius);
    // Every interpolator is driven by a timer, and what it drives moves.
    for (int i = 0; i < scene->getPositionInterPolatorCount(); ++i) {
      EXPECT_NE(nullptr, scene->getOnePositionInterPolator(i)->getTimer()) << i;
    }
    for (int i = 0; i < scene->getRotationInterPolatorCount(); ++i) {
      EXPECT_NE(nullptr, scene->getOneRotationInterPolator(i)->getTimer()) << i;
    }
    for (const char* node : c.animatedNodes) {
      RefPtr<OneMesh> n = scene->getOneMeshByName(node);
      ASSERT_FALSE(n.isNull()) << node;
      scene->update(0.3);
      Matrix early = n->getWorldMatrix();
      Vector earlyVertex = n->getMesh()->vertices[0];
      scene->update(1.1);
      Matrix late = n->getWorldMatrix();
      Vector lateVertex = n->getMesh()->vertices[0];
      bool moved = (earlyVertex - lateVertex).length() > 1e-4f;
      for (int k = 0; k < 16; ++k) moved = moved || std::fabs(early.m[k] - late.m[k]) > 1e-4f;
      EXPECT_TRUE(moved) << node;
    }
    // Names that change how a part draws a mesh stay where they belong.
    for (int i = 0; i < scene->getOneMeshCount(); ++i) {
      const std::string name = lower(scene->getOneMesh(i)->getName().getChars());
      EXPECT_EQ(std::string::npos, name.find("bone")) << name << ": would make a skinned scene";
      if (std::string(c.name) != "scriptscene") {
        for (const char* tag : {"rotes", "billboard", "alpha"}) EXPECT_EQ(std::string::npos, name.find(tag)) << name;
      }
      if (std::string(c.name) != "flag" && scene->getOneMesh(i)->isSphere()) {
        EXPECT_NE(0u, name.find("flag")) << name << ": would count as a flag marker";
      }
    }
    // Nothing was left out on the way: no skipped face, no token cut off.
    for (const std::string& line : lines.lines()) {
      EXPECT_EQ(std::string::npos, line.find("skipped")) << line;
      EXPECT_EQ(std::string::npos, line.find("longer than")) << line;
    }
    EXPECT_FALSE(sysTakeQuitRequest()) << "no fatal error";
  }
}

TEST_F(DefaultObjects, TheMeshFontHasANodeWithALetterForEveryCharacter) {
  RefPtr<MeshContainer> font = load("norvikfont");
  std::vector<std::string> names;
  for (char c = 'A'; c <= 'Z'; ++c) names.emplace_back(1, c);
  for (char c = '0'; c <= '9'; ++c) names.push_back(std::string("_") + c);
  for (const char* n : {"_AUF", "_ZU", "_COMMA", "_POINT", "_FRAGEZEICHEN", "_AUSRUFEZEICHEN", "_PLUS", "_MINUS"}) {
    names.push_back(n);
  }
  ASSERT_EQ(44u, names.size());
  for (const std::string& name : names) {
    RefPtr<Mesh> mesh = font->getMeshByName(name.c_str());
    ASSERT_FALSE(mesh.isNull()) << name;
    ASSERT_GT(mesh->triangles.getCount(), 0) << name;
    EXPECT_TRUE(mesh->materials[0].lit) << name << ": the text light colours it";
    mesh->generateBoundingBox(Matrix());
    EXPECT_LE(mesh->bounds.max.x - mesh->bounds.min.x, 0.34f) << name << ": fits the letter step";
    EXPECT_GE(mesh->bounds.min.x, -0.001f) << name << ": starts at the node's origin";
  }
  EXPECT_FALSE(sysTakeQuitRequest());
}

TEST_F(DefaultObjects, TheFlagsHangOnNamedMarkerSpheres) {
  RefPtr<MeshContainer> flag = load("flag");
  std::vector<std::string> markers;
  for (int i = 0; i < flag->getOneMeshCount(); ++i) {
    if (flag->getOneMesh(i)->isSphere()) markers.push_back(lower(flag->getOneMesh(i)->getName().getChars()));
  }
  EXPECT_EQ((std::vector<std::string>{"flag1point0", "flag1point1", "flag2point0", "flag2point1"}), markers);
  // Each flag's two markers: one above the other on its mast.
  for (const char* mast : {"flag1", "flag2"}) {
    Vector top(0, 0, 0), bottom(0, 0, 0);
    top.transformCoord(flag->getOneMeshByName((std::string(mast) + "Point0").c_str())->getWorldMatrix());
    bottom.transformCoord(flag->getOneMeshByName((std::string(mast) + "Point1").c_str())->getWorldMatrix());
    EXPECT_NEAR(40, top.y - bottom.y, 0.01) << mast;
    EXPECT_NEAR(top.x, bottom.x, 0.01) << mast;
  }
}

TEST_F(DefaultObjects, MaterialsFollowTheEffectsThatDrawThem) {
  struct Rule {
    const char* object;
    bool lit;       // every material lit (a Material node), or none
    bool textured;  // names a texture
  };
  // The mirrored object and the strands bind their own texture (and the
  // mirror forces the lighting): their objects name neither. The arches and
  // the font are lit by the scene's lights; the lyric lines are drawn with
  // the lights off and show their texture.
  // The particle viewer's object is lit by the viewer's lights, whatever
  // texture was bound before it.
  const Rule rules[] = {{"dorinobj1", false, false}, {"colorama", false, false}, {"hakenbogen", true, false},
                        {"raumstation", true, false},
                        {"norvikfont", true, false}, {"lyrictest", false, true}, {"strophe01_zeile01", false, true}};
  for (const Rule& r : rules) {
    RefPtr<MeshContainer> scene = load(r.object);
    for (int i = 0; i < scene->getOneMeshCount(); ++i) {
      if (!hasTriangles(*scene, i)) continue;
      for (int m = 0; m < scene->getMesh(i)->materials.getCount(); ++m) {
        const Material& material = scene->getMesh(i)->materials[m];
        EXPECT_EQ(r.lit, material.lit) << r.object << " " << i;
        EXPECT_EQ(r.textured, material.textureNames.getCount() > 0) << r.object << " " << i;
      }
    }
  }
  // The scripted scene's special meshes.
  RefPtr<MeshContainer> script = load("scriptscene");
  EXPECT_STREQ("glowy+glowy", script->getMeshByName("billboardGlow")->materials[0].textureNames[0].getChars());
  EXPECT_STREQ("bubble+bubble", script->getMeshByName("alphaPanel")->materials[0].textureNames[0].getChars());
  EXPECT_NE(0, script->getMeshByName("alphaPanel")->materials[0].blendOperation) << "transparent";
  EXPECT_TRUE(script->getMeshByName("pillar1")->materials[0].lit) << "its ambient colour fades";
  // The viewer's robot shows every texture kind of the importer.
  RefPtr<MeshContainer> robot = load("viewertest");
  const std::pair<const char*, const char*> textures[] = {
      {"robot", "tronic"}, {"head", "!senvi-tronic2"}, {"armLeft", "!envi2-spheres"}, {"antenna", "notexture"}};
  for (const auto& t : textures)
    EXPECT_STREQ(t.second, robot->getMeshByName(t.first)->materials[0].textureNames[0].getChars());
  EXPECT_NE(0, robot->getMeshByName("visor")->materials[0].blendOperation);
  EXPECT_EQ(robot->getOneMeshByName("eyeLeft")->getMesh().get(), robot->getOneMeshByName("eyeRight")->getMesh().get())
      << "one face set, used twice";
}

// The VYN object, written by the scene's own writer: read back, it holds
// the cube and the lamp, and written again it gives the same bytes.
TEST_F(DefaultObjects, TheVynCubeReadsBackAsItWasWritten) {
  String path;
  ASSERT_TRUE(buildFilePath(path, "vyncube", "vyn", "vyn"));
  MeshContainer scene(renderer.get());
  wFile in(path, false);
  std::string stored(static_cast<size_t>(in.size(true)), '\0');
  in.read(stored.data(), static_cast<int>(stored.size()));
  in.seek(0);
  scene.import(in);
  ASSERT_FALSE(in.isDamaged());
  in.close();
  ASSERT_EQ(1, scene.getOneMeshCount());
  EXPECT_STREQ("cube", scene.getOneMesh(0)->getName().getChars());
  RefPtr<Mesh> cube = scene.getMesh(0);
  EXPECT_EQ(8, cube->vertices.getCount());
  EXPECT_EQ(12, cube->triangles.getCount());
  EXPECT_STREQ("tronic", cube->materials[0].textureNames[0].getChars());
  ASSERT_EQ(1, scene.getOneLightCount());
  EXPECT_STREQ("lamp", scene.getOneLight(0)->getName().getChars());
  EXPECT_EQ(OneLight::kPoint, scene.getOneLight(0)->getType());
  TempDir dir;
  {
    wFile out(String(dir.file("again.vyn").c_str()), true);
    scene.serialize(out);
  }
  wFile again(String(dir.file("again.vyn").c_str()), false);
  std::string rewritten(static_cast<size_t>(again.size(true)), '\0');
  again.read(rewritten.data(), static_cast<int>(rewritten.size()));
  EXPECT_EQ(stored, rewritten);
}

// Triangles face outwards: the engine's face normal of each triangle points
// away from the middle of its (convex) mesh.
TEST_F(DefaultObjects, ConvexMeshesFaceOutwards) {
  const std::pair<const char*, const char*> meshes[] = {
      {"blossom", "blossom"}, {"dorinobj1", "saucer"}, {"dorinobj1", "dome"}, {"envitest1", "furBall"},
      {"vyncube", "cube"},    {"testscene", "crystal"},   {"flag", "mast1"}};
  for (const auto& [object, node] : meshes) {
    RefPtr<MeshContainer> scene = load(object);
    RefPtr<Mesh> mesh = scene->getMeshByName(node);
    ASSERT_FALSE(mesh.isNull()) << object << " " << node;
    mesh->calculateFaceNormals();
    mesh->generateBoundingBox(Matrix());
    const Vector middle = mesh->bounds.centre;
    int outwards = 0;
    for (int t = 0; t < mesh->triangles.getCount(); ++t) {
      const Triangle& tri = mesh->triangles[t];
      Vector centroid = mesh->vertices[tri.vertex[0]] + mesh->vertices[tri.vertex[1]] + mesh->vertices[tri.vertex[2]];
      centroid.scale(1.0f / 3);
      Vector out = centroid - middle;
      if (out.x * tri.faceNormal.x + out.y * tri.faceNormal.y + out.z * tri.faceNormal.z > 0) ++outwards;
      // The stored vertex normals agree with the face.
      const Vector& n = mesh->normals[tri.normal[0]];
      EXPECT_GT(n.x * tri.faceNormal.x + n.y * tri.faceNormal.y + n.z * tri.faceNormal.z, 0) << object << " " << t;
    }
    EXPECT_EQ(mesh->triangles.getCount(), outwards) << object << " " << node;
  }
}

// The stencil shadows of the particle viewer find silhouettes through
// shared edges: every edge of its object's meshes has two triangles.
TEST_F(DefaultObjects, TheShadowCasterIsClosed) {
  RefPtr<MeshContainer> scene = load("raumstation");
  for (int i = 0; i < scene->getOneMeshCount(); ++i) {
    RefPtr<Mesh> mesh = scene->getMesh(i);
    EXPECT_LT(mesh->vertices.getCount(), 4096) << "16 strand points a vertex fit 16-bit indices";
    std::map<std::pair<int, int>, int> edges;
    for (int t = 0; t < mesh->triangles.getCount(); ++t) {
      const Triangle& tri = mesh->triangles[t];
      for (int k = 0; k < 3; ++k) {
        int a = tri.vertex[k], b = tri.vertex[(k + 1) % 3];
        ++edges[std::make_pair(std::min(a, b), std::max(a, b))];
      }
    }
    for (const auto& [edge, count] : edges) EXPECT_EQ(2, count) << i << ": edge " << edge.first << "-" << edge.second;
  }
}

// The modes with a near plane of 1 (the demo, the particle viewer, the
// effect test) keep their content at least 1 unit from their cameras.
TEST_F(DefaultObjects, ContentStaysClearOfTheCameras) {
  // The orbit cameras of the particle viewer and the effect test: on the
  // bounds sphere around its centre, in any direction.
  for (const char* name : {"raumstation", "testscene"}) {
    RefPtr<MeshContainer> scene = load(name);
    const std::vector<Vector> points = worldVertices(*scene);
    const MeshBounds& b = scene->getBounds();
    const Vector directions[] = {Vector(0, 0, -1), Vector(0, 0, 1), Vector(1, 0, 0),
                                 Vector(-1, 0, 0), Vector(0, 1, 0), Vector(0, -1, 0)};
    for (const Vector& d : directions) {
      Vector eye = b.centre + Vector(d.x * b.radius, d.y * b.radius, d.z * b.radius);
      EXPECT_GE(nearestDistance(points, eye), 1.0f) << name;
    }
  }
  // The particle viewer's eight copies circle with their middles 100 to 141
  // units out: all of each but its thin mast stays clear of that camera.
  RefPtr<MeshContainer> station = load("raumstation");
  float reach = 0.0f;
  for (const Vector& p : worldVertices(*station, "mast")) reach = std::max(reach, p.length());
  const float orbitCamera = station->getBounds().centre.length() + station->getBounds().radius;
  EXPECT_GT(100.0f - reach - orbitCamera, 1.0f) << "a copy passes through the camera";
  // The scenes' animated cameras, along their whole paths: clear of the
  // content, looking at their scene's middle, inside the fog.
  struct Path {
    const char* object;
    int camera;
    Vector target;
    float nearest;
  };
  const Path paths[] = {{"hakenbogen", 0, Vector(0, 1.3f, 0), 1.0f}, {"scriptscene", 1, Vector(0, 0.8f, 0), 0.5f}};
  for (const Path& p : paths) {
    RefPtr<MeshContainer> scene = load(p.object);
    const std::vector<Vector> points = worldVertices(*scene);
    for (double t = 0; t < 12; t += 0.25) {
      scene->update(t);
      Matrix camera = scene->getOneCamera(p.camera)->getMatrix();
      Vector eye(camera.m[12], camera.m[13], camera.m[14]);
      Vector forward(camera.m[8], camera.m[9], camera.m[10]);
      EXPECT_GE(nearestDistance(points, eye), p.nearest) << p.object << " at " << t;
      Vector toTarget = p.target - eye;
      float along = (toTarget.x * forward.x + toTarget.y * forward.y + toTarget.z * forward.z) / toTarget.length();
      EXPECT_GT(along, 0.99f) << p.object << " looks at its middle at " << t;
      EXPECT_LT(toTarget.length(), 8) << p.object << " inside the fog at " << t;
    }
  }
}

// The viewers' orbit camera starts on the bounds sphere of their object,
// straight in front of its centre and looking at it: from there the
// object (all but the wide stand or the long mast that make the bounds
// large) lies whole within the view of a 4:3 window, which opens 0.6 to
// either side and 0.45 up and down at distance 1; the object viewer's
// robot also stays within the first half of its fog (0 to 6.1 units).
TEST_F(DefaultObjects, TheViewersFirstViewShowsTheirObjectWhole) {
  struct Viewed {
    const char* object;
    const char* enlarger;
    float farthest;
  };
  for (const Viewed& v : {Viewed{"viewertest", "stand", 3.05f}, Viewed{"raumstation", "mast", 1000.0f}}) {
    RefPtr<MeshContainer> scene = load(v.object);
    const MeshBounds& b = scene->getBounds();
    const Vector eye = b.centre - Vector(0, 0, b.radius);
    for (const Vector& p : worldVertices(*scene, v.enlarger)) {
      const Vector seen = p - eye;
      ASSERT_GT(seen.z, 0.0f) << v.object;
      EXPECT_LT(std::fabs(seen.x / seen.z), 0.6f) << v.object << " reaches out of the view's sides";
      EXPECT_LT(std::fabs(seen.y / seen.z), 0.45f) << v.object << " reaches out of the view's top or bottom";
      EXPECT_LT(seen.length(), v.farthest) << v.object << " deep in the fog";
    }
  }
}

// The scripted scene's captions are written along their nodes' x axes:
// every camera of the scene, all along its path, sees that axis run to its
// right, so no caption is read from behind, mirrored.
TEST_F(DefaultObjects, TheScriptedScenesCamerasReadTheCaptionsFromTheFront) {
  RefPtr<MeshContainer> scene = load("scriptscene");
  ASSERT_EQ(3, scene->getOneCameraCount());
  for (double t = 0; t < 12; t += 0.25) {
    scene->update(t);
    for (int c = 0; c < scene->getOneCameraCount(); ++c) {
      const Matrix camera = scene->getOneCamera(c)->getMatrix();
      for (const char* caption : {"title", "subtitle"}) {
        RefPtr<OneMesh> node = scene->getOneMeshByName(caption);
        ASSERT_FALSE(node.isNull()) << caption;
        const Matrix world = node->getWorldMatrix();
        Vector along(world.m[0], world.m[1], world.m[2]);
        along.normalize();
        EXPECT_GT(along.x * camera.m[0] + along.y * camera.m[1] + along.z * camera.m[2], 0.5f)
            << caption << " from camera " << c << " at " << t << " s";
      }
    }
  }
}

// The lyric lines are drawn with the camera at rest, moved 1 unit along z,
// under the orthographic frustum of x within 0.64 and y within 0.48 from
// the near plane 1 on; orthographic frusta are projected at double scale,
// so the screen shows x within 0.32 and y within 0.24.
TEST_F(DefaultObjects, LyricLinesFitTheLayersView) {
  for (const char* name : {"lyrictest", "strophe01_zeile01", "strophe03_zeile07"}) {
    RefPtr<MeshContainer> line = load(name);
    line->update(5);  // built up
    for (Vector p : worldVertices(*line)) {
      p.z += 1;
      EXPECT_LE(std::fabs(p.x), 0.32f) << name;
      EXPECT_LE(std::fabs(p.y), 0.24f) << name;
      EXPECT_GT(p.z, 1.0f) << name;
    }
    RefPtr<Mesh> mesh = line->getMesh(0);
    ASSERT_EQ(1, mesh->textureCoordChannels.getCount()) << name << ": the halo copies need coordinates";
    EXPECT_EQ(mesh->vertices.getCount(), mesh->textureCoordChannels[0]->coords.getCount()) << name;
  }
}

}  // namespace
