/*
 * Builds a cube of edge 1 in init, then draws it scaled up around the camera at each render;
 * before init there is nothing to draw. The pass flags choose the work: a glow pass only clears
 * the target and depth, and a depth pass does nothing. A main pass clears and then draws, while
 * other passes draw against the depth already there.
 */
#include "scene/SkyBox.h"

#include "foundation/MathFunctions.h"
#include "rendering/RenderStateIds.h"
#include "rendering/Renderer.h"

namespace {

constexpr int kMainPasses = PassFlag::normal | PassFlag::reflection | PassFlag::secondMain;

// D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER
constexpr int kClearTargetAndDepth = 1 | 2;

struct CubeFace {
  int first[3];
  int second[3];
};

// Two triangles per side, one material per side: -z, -y, +x, -x, +y, +z.
const CubeFace kFaces[6] = {
    {{0, 1, 2}, {2, 3, 0}}, {{4, 5, 1}, {1, 0, 4}}, {{1, 5, 6}, {6, 2, 1}},
    {{4, 0, 3}, {3, 7, 4}}, {{3, 2, 6}, {6, 7, 3}}, {{5, 4, 7}, {7, 6, 5}},
};

}  // namespace

void SkyBox::init(const String& textureName) {
  mesh = new Mesh;
  Mesh& cube = *mesh;
  int firstMaterial = cube.addMaterials(6);
  for (int m = 0; m < 6; ++m) cube.getMaterial(firstMaterial + m).textureNames.add(textureName);
  cube.setTextureChannelCount(1);
  Triangle* triangles = cube.addTriangles(12, false);
  Vector* corners = cube.addVertices(8, false);
  for (int i = 0; i < 8; ++i) {
    // Corners 0 to 3 lie at z = -0.5 and 4 to 7 at +0.5, in the numbering kFaces uses; corner 6 is
    // (0.5, 0.5, 0.5).
    float x = (i == 1 || i == 2 || i == 5 || i == 6) ? 0.5f : -0.5f;
    float y = (i == 2 || i == 3 || i == 6 || i == 7) ? 0.5f : -0.5f;
    float z = i >= 4 ? 0.5f : -0.5f;
    corners[i].set(x, y, z);
  }
  TextureFace* faces = cube.getTextureFaceChannel(0)->addFaces(12, false);
  cube.getTextureCoordChannel(0)->addCoords(4, false, 2);
  TextureCoordChannel& coords = *cube.getTextureCoordChannel(0);
  coords.getCoord(0).set(1, 1, 0, 0);
  coords.getCoord(1).set(0, 1, 0, 0);
  coords.getCoord(2).set(0, 0, 0, 0);
  coords.getCoord(3).set(1, 0, 0, 0);
  for (int side = 0; side < 6; ++side) {
    const CubeFace& f = kFaces[side];
    triangles[2 * side].setVertices(f.first[0], f.first[1], f.first[2]).setNormalsFromVertices().setMaterial(side);
    triangles[2 * side + 1].setVertices(f.second[0], f.second[1], f.second[2]).setNormalsFromVertices().setMaterial(side);
    faces[2 * side].set(0, 1, 2);
    faces[2 * side + 1].set(2, 3, 0);
  }
  cube.createMeshDisplay(renderer, false);
  // About 6351, which puts each corner 5500 from the cube's centre: half the edge times the square
  // root of 3.
  scale = 2.0f * (5500.0f / squareRoot(3.0f));
}

void SkyBox::render(Renderable*, int passFlags) {
  if ((passFlags & PassFlag::glow) != 0) {
    renderer->clear(kClearTargetAndDepth, Color(0, 0, 0, 0), 0, 1.0f);
    return;
  }
  if ((passFlags & PassFlag::depth) != 0 || mesh.isNull()) return;
  bool mainPass = (passFlags & kMainPasses) != 0;
  if (mainPass) renderer->clear(kClearTargetAndDepth, Color(0, 0, 0, 0), 0, 1.0f);
  Matrix camera = renderer->getCameraMatrix();
  // The cube's centre sits one near distance ahead of the camera; transformNormal turns this
  // offset without adding the camera position.
  Vector ahead(0, 0, renderer->getFrustum().getNear());
  ahead.transformNormal(camera);
  Matrix placement;
  placement.scaleBasis(scale);
  placement.setPosition(camera.getPosition() + ahead);
  renderer->setObjectTransform(placement, 0);
  // After the clear the cube may cover everything; in other passes nearer things stay in front.
  renderer->setRenderState(RenderStateId::zFunction, mainPass ? RenderStateValue::compareAlways : RenderStateValue::compareLessEqual);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
  renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullCounterClockwise);
  mesh->renderMeshDisplay();
  // Only the depth test is put back; the blend and cull states set above stay.
  renderer->setRenderState(RenderStateId::zFunction, RenderStateValue::compareLessEqual);
}

void SkyBox::update(double) {}
