// Stencil shadows: a closed cube's silhouette extruded, and nothing drawn
// without anything to extrude.
#include <gtest/gtest.h>

#include "rendering/RendererFixture.h"
#include "scene/StencilShadow.h"
#include "support/StopLooks.h"

namespace {

RefPtr<Mesh> closedCube(Renderer& r) {
  RefPtr<Mesh> mesh(new Mesh);
  Vector* v = mesh->setVertexCount(8);
  for (int i = 0; i < 8; ++i) v[i].set((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
    const int faces[12][3] = {{0, 1, 2}, {1, 3, 2}, {4, 6, 5}, {5, 6, 7}, {0, 4, 1}, {1, 4, 5},
                            {2, 3, 6}, {3, 7, 6}, {0, 2, 4}, {2, 6, 4}, {1, 5, 3}, {3, 5, 7}};
  mesh->setMaterialCount(1);
  Triangle* t = mesh->setTriangleCount(12);
  for (int i = 0; i < 12; ++i) t[i].setVertices(faces[i][0], faces[i][1], faces[i][2]).setMaterial(0);
  mesh->createMeshDisplay(&r, false);
  return mesh;
}

class StencilShadowTest : public RendererFixture {};

TEST_F(StencilShadowTest, ClosedCubeExtrudesItsSilhouette) {
  Renderer& r = start(false, true);
  StencilShadow shadow(&r);
  RefPtr<Mesh> cube = closedCube(r);
  r.beginScene();
  shadow.addCaster(cube, Vector(10, 7, 5), 100.0f);
  EXPECT_EQ(shadow.getCasterCount(), 1);
  shadow.render();
  r.endScene();
  EXPECT_EQ(shadow.getCasterCount(), 0);
  EXPECT_GE(shadow.getShadowTriangleCount(), 8);
  EXPECT_LE(shadow.getShadowTriangleCount(), 12);
}

// The volumes of a scene of very many casters are a long step of the frame
// a stop signal can end: they look at the stop request once per
// castersPerStopLook casters.
TEST_F(StencilShadowTest, ManyCastersLookAtTheStopRequest) {
  Renderer& r = start(false, true);
  StencilShadow shadow(&r);
  RefPtr<Mesh> cube = closedCube(r);
  const int casters = 4 * StencilShadow::castersPerStopLook;
  r.beginScene();
  for (int i = 0; i < casters; ++i) shadow.addCaster(cube, Vector(10, 7, 5), 100.0f);
  StopLooks looks;
  shadow.render();
  r.endScene();
  EXPECT_GE(looks.count(), casters / StencilShadow::castersPerStopLook);
}

TEST_F(StencilShadowTest, NothingToExtrudeDrawsNothing) {
  Renderer& r = start(false, true);
  StencilShadow shadow(&r);
  // A single triangle facing the light casts no volume.
  RefPtr<Mesh> facing(new Mesh);
  Vector* v = facing->setVertexCount(3);
  v[0].set(0, 0, 0);
  v[1].set(0, 1, 0);
  v[2].set(1, 0, 0);
  facing->setMaterialCount(1);
  facing->setTriangleCount(1)->setVertices(0, 1, 2).setMaterial(0);
  facing->createMeshDisplay(&r, false);
  facing->calculateFaceNormals();
  Vector light = facing->triangles[0].faceNormal;
  light.scale(10.0f);  // on the side the face looks to
  r.beginScene();
  size_t before = device().draws.size();
  shadow.addCaster(facing, light, 100.0f);
  shadow.render();
  EXPECT_EQ(shadow.getShadowTriangleCount(), 0);
  EXPECT_EQ(device().draws.size(), before + 2);  // the caster's two stamps; no volume, no quad
  r.endScene();
}

}  // namespace
