// The scene nodes: a mesh's local matrix, parent and callbacks, a camera's
// placement, and a light's attenuation.
#include <gtest/gtest.h>

#include <limits>

#include "scene/OneCamera.h"
#include "scene/OneMesh.h"
#include "scene/OnePointLight.h"
#include "scene/PositionInterPolator.h"
#include "scene/RotationInterPolator.h"
#include "support/TempDir.h"

namespace {

TEST(OneMeshTest, ScaleInterpolatorValuesArriveInVrmlTerms) {
  PositionInterPolator scale;
  // No timer is attached, so getScale reads the single key. The stored 0.1 comes back as 1, ten
  // times as large, and z also changes sign.
  scale.addKeyAndValue(0.0f, Vector(0.1f, 0.1f, 0.1f));
  OneMesh node;
  node.setScaleInterPolator(&scale);
  Vector s = node.getScale();
  EXPECT_FLOAT_EQ(s.x, 1.0f);
  EXPECT_FLOAT_EQ(s.y, 1.0f);
  EXPECT_FLOAT_EQ(s.z, -1.0f);
}

TEST(OneMeshTest, LocalMatrixIsScaleThenRotationThenTranslation) {
  OneMesh node;
  // Three different factors expose a wrong order: turning first would take (1,0,0) to (0,1,0),
  // scaling would make that (0,3,0), and y would end at 23 instead of 22.
  node.setScale(Vector(2, 3, 4));
  node.setRotation(Quaternion(0, 0, 1, 1.5707964f));  // a quarter turn about z
  node.setTranslation(Vector(10, 20, 30));
  Vector p(1, 0, 0);
  p.transformCoord(node.getWorldMatrix());
  // (1,0,0) scaled to (2,0,0), turned to (0,2,0), moved.
  EXPECT_NEAR(p.x, 10.0f, 1e-5f);
  EXPECT_NEAR(p.y, 22.0f, 1e-5f);
  EXPECT_NEAR(p.z, 30.0f, 1e-5f);
}

TEST(OneMeshTest, ChildFollowsItsParent) {
  OneMesh parent, child;
  parent.setScale(Vector(1, 1, 1));
  child.setScale(Vector(1, 1, 1));
  child.setTranslation(Vector(1, 0, 0));
  child.setParent(&parent);
  parent.setTranslation(Vector(0, 5, 0));
  Matrix world = child.getWorldMatrix();
  EXPECT_FLOAT_EQ(world.getPosition().x, 1.0f);
  EXPECT_FLOAT_EQ(world.getPosition().y, 5.0f);
  // The parent moves after the child's matrix has been read once, so a world matrix kept from that
  // first read would still give 5 here.
  parent.setTranslation(Vector(0, 7, 0));
  EXPECT_FLOAT_EQ(child.getWorldMatrix().getPosition().y, 7.0f);
}

// Adds its index to the int behind data, so a caller can tell that it ran and with which index.
// data must point to a live int. The false it returns becomes the result of runPreRender.
bool hide(OneMesh*, int32_t index, void* data) {
  *static_cast<int*>(data) += index;
  return false;
}

TEST(OneMeshTest, RenderCallbacks) {
  OneMesh node;
  // With no callback set, both hooks report true.
  EXPECT_TRUE(node.runPreRender());
  EXPECT_TRUE(node.runPostRender());
  int calls = 0;
  node.setPreRenderCallback(hide, 2, &calls);
  EXPECT_FALSE(node.runPreRender());
  EXPECT_EQ(calls, 2);
}

TEST(OneMeshTest, RecordRoundTripAndMeshKinds) {
  TempDir dir;
  String path(dir.file("nodes.bin").c_str());
  RefPtr<Mesh> mesh(new Mesh);
  mesh->setVertexCount(3);
  mesh->setTriangleCount(1)->setVertices(0, 1, 2);
  OneMesh owner(mesh, "owner");
  owner.setScale(Vector(1, 2, 3));
  OneMesh instance(mesh, "instance");
  // The instance holds the same mesh as the owner, but naming a source makes its record leave the
  // mesh out.
  instance.setSource("owner");
  OneMesh empty;
  {
    // The inner scope destroys the writer before the same path is opened for reading.
    wFile out(path, true);
    owner.serialize(out);
    instance.serialize(out);
    empty.serialize(out);
  }
  wFile in(path, false);
  OneMesh a, b, c;
  // Records are read back in the order they were written: owner, instance, empty.
  a.import(in);
  b.import(in);
  c.import(in);
  EXPECT_FALSE(in.isDamaged());
  EXPECT_EQ(a.getName(), "owner");
  // An assertion that stops the test, because the next line dereferences the mesh.
  ASSERT_FALSE(a.getMesh().isNull());
  EXPECT_EQ(a.getMesh()->triangles.getCount(), 1);
  EXPECT_EQ(a.getScale().z, 3.0f);
  EXPECT_TRUE(b.getMesh().isNull());  // an instance stores no mesh
  EXPECT_TRUE(b.hasSource());
  EXPECT_TRUE(c.getMesh().isNull());
  EXPECT_EQ(c.getCoordName(), "noCoord");
}

TEST(OneCameraTest, PlacementFromAnimatedPositionAndOrientation) {
  PositionInterPolator path;
  path.addKeyAndValue(0.0f, Vector(0, 0, 0));
  path.addKeyAndValue(1.0f, Vector(0, 0, 10));
  Timer timer;
  timer.setCycleInterval(1.0f);
  timer.start(0.0);
  // Half of the one-second cycle gives fraction 0.5, so z is halfway from 0 to 10. Unlike the
  // scale keys above, position keys arrive unscaled and with their sign kept.
  timer.setTime(0.5);
  path.setTimer(&timer);
  OneCamera camera("view");
  camera.setPositionInterPolator(&path);
  Matrix m = camera.getMatrix();
  EXPECT_FLOAT_EQ(m.getPosition().z, 5.0f);
  EXPECT_FLOAT_EQ(m.m[0], 1.0f);  // orientation (1,0,0,0): no rotation
}

// The distance terms per radius; a radius of 0 is not divided by: a term of
// 0 stays 0 and any other becomes infinite (the light reaches no distance).
TEST(OneLightTest, AttenuationIsPerRadiusAndARadiusOfZeroGivesNoNaN) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float radius;
    Vector attenuation;
    float linear;
    float quadratic;
  } cases[] = {
      {2.0f, Vector(1, 4, 8), 2.0f, 2.0f},
      {0.0f, Vector(1, 4, 8), inf, inf},
      {0.0f, Vector(1, 0, 3), 0.0f, inf},
      {0.0f, Vector(1, 0, 0), 0.0f, 0.0f},
  };
  // The linear term is divided by the radius and the quadratic by its square: for radius 2, 4 / 2
  // = 2 and 8 / 4 = 2.
  for (const auto& c : cases) {
    OnePointLight lamp("lamp", nullptr);
    lamp.setAttenuation(c.attenuation);
    lamp.setRadius(c.radius);
    float constant = 0.0f, linear = 0.0f, quadratic = 0.0f;
    lamp.getLight()->getAttenuation(constant, linear, quadratic);
    EXPECT_EQ(constant, 1.0f);
    // Exact comparison works for infinity, and a NaN from 0 / 0 would fail because it equals
    // nothing.
    EXPECT_EQ(linear, c.linear) << "radius " << c.radius;
    EXPECT_EQ(quadratic, c.quadratic) << "radius " << c.radius;
  }
}

}  // namespace
