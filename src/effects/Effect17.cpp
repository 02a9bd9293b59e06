#include "effects/Effect17.h"

#include "effects/BumpWater.h"
#include "foundation/Frustum.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"
#include "scene/RM_Texture.h"

namespace {

constexpr int kChannels = 3;
constexpr float kQuarterTurn = 1.5707964f;

// The quad is built in the x-y plane; turning it about x by -pi/2 lays it
// flat: (x, y, z) goes to (x, z, -y).
Matrix layFlat() {
  Matrix turn;
  turn.setRotationX(-kQuarterTurn);
  return turn;
}

}  // namespace

Effect17::Effect17(Renderer* effectRenderer) : Effect(effectRenderer) {}

void Effect17::init() {
  time = 0.0;
  buildSurface();
  bumpMap = BumpWater::loadBumpMap(renderer);
  waterTexture = rmTexture.getTexture("WATER");
  reflectionTarget = renderer->createRenderTarget();
  reflectionTarget->resize(512, 512);
  setTiling(30.0f);
  setBumpScale(0.05f);
}

// One cell of 2 x 2 vertices: channel 0 the water picture, channel 1 the
// bump map tiled 30 times, channel 2 the reflection.
void Effect17::buildSurface() {
  surface = new Mesh;
  Mesh& mesh = *surface;
  mesh.setMaterialCount(1);
  mesh.getMaterial(0).twoSided = true;
  mesh.setTextureChannelCount(kChannels);
  gridRows = gridColumns = 1;
  const int corners = (gridRows + 1) * (gridColumns + 1);
  Vector* vertices = mesh.addVertices(corners, false);
  mesh.addNormals(corners, false);
  mesh.addColors(1, false)->set(0.5f, 0.5f, 0.5f, 1.0f);
  Triangle* triangles = mesh.addTriangles(2, false);
  for (int c = 0; c < kChannels; ++c) {
    mesh.getTextureCoordChannel(c)->addCoords(corners, false, 2);
    mesh.getTextureFaceChannel(c)->addFaces(2, false);
  }
  for (int i = 0; i <= gridRows; ++i) {
    for (int j = 0; j <= gridColumns; ++j) {
      const int k = j + (gridColumns + 1) * i;
      const float x = static_cast<float>(j) - 0.5f;
      const float y = static_cast<float>(i) - 0.5f;
      vertices[k].set(x * 2.0f * halfSize, y * 2.0f * halfSize, 0.0f);
      const float u = static_cast<float>(j);
      const float v = -static_cast<float>(i);
      mesh.getTextureCoordChannel(0)->getCoord(k).set(u, v, 0, 0);
      mesh.getTextureCoordChannel(1)->getCoord(k).set(30.0f * u, 30.0f * v, 0, 0);
      mesh.getTextureCoordChannel(2)->getCoord(k).set(u, v, 0, 0);
    }
  }
  const int a = 0, b = 1, c = 3, d = 2;
  triangles[0].setVertices(a, b, c).setNormalsFromVertices().setColors(0, 0, 0).setMaterial(0);
  triangles[1].setVertices(c, d, a).setNormalsFromVertices().setColors(0, 0, 0).setMaterial(0);
  for (int channel = 0; channel < kChannels; ++channel) {
    TextureFaceChannel& faces = *mesh.getTextureFaceChannel(channel);
    faces.getFace(0).set(a, b, c);
    faces.getFace(1).set(c, d, a);
  }
  mesh.calculateVertexNormals();
  mesh.createMeshDisplay(renderer, true);
}

float Effect17::waterHeight() const { return -50.0f * fastSin(static_cast<float>(time)) - 150.0f; }

void Effect17::update(double dt) { advance(dt); }

void Effect17::render(Renderable*, int passFlags) {
  if (!active || !drawsInMainPasses(passFlags)) return;
  const Matrix camera = renderer->getCameraMatrix();
  const Vector eye = camera.getPosition();
  // Under the camera, in the quad's own (unturned) coordinates.
  const Vector place(eye.x, -eye.z, waterHeight());
  scrollBumpLayer(place);
  renderReflection(place);
  BumpWater::animate(*bumpMap, time, bumpScale);
  renderer->setTexture(0, waterTexture.get());
  BumpEnvTexture::setupStages(renderer, 1, bumpMap.get(), reflectionTarget.get());
  drawSurface(place);
}

// The scene from below the water looking straight up, through a frustum
// of the current horizontal opening whose near plane is the quad itself.
void Effect17::renderReflection(const Vector& place) {
  Renderable* part = Renderable::getActivePart();
  if (part == nullptr) return;
  const Frustum kept = renderer->getFrustum();
  const Matrix keptCamera = renderer->getCameraMatrix();
  const float tanHalf = ((kept.getRight() - kept.getLeft()) / 2.0f) / kept.getNear();
  const float dist = halfSize / tanHalf;
  Matrix below(place - Vector(0, 0, dist));
  below *= layFlat();
  renderer->setObjectTransform(below, 0);
  const Matrix reflectionCamera = renderer->getObjectTransform(0);
  RefPtr<RenderTarget> frameTarget = renderer->getTarget();
  // The switch draws what the frame had queued into the frame, so it comes
  // while the frame's view is still set.
  renderer->setTarget(reflectionTarget.get());
  renderer->endScene();
  renderer->beginScene();
  Frustum upward(-halfSize, -halfSize, halfSize, halfSize, dist, dist + 5500.0f, false);
  upward.setKeepAspect(false);
  renderer->setFrustum(upward);
  renderer->setCameraMatrix(reflectionCamera);
  part->render(this, PassFlag::reflection);
  renderer->endScene();
  renderer->beginScene();
  renderer->setCameraMatrix(keptCamera);
  renderer->setObjectTransform(reflectionCamera, 0);
  renderer->setTarget(frameTarget.get());
  renderer->setFrustum(kept);
}

// The bump pattern stays fixed in the world under the moving quad, 30
// repeats over its 5000 units, and slides one repeat a second along x.
void Effect17::scrollBumpLayer(const Vector& cameraOffset) {
  Vector p = cameraOffset;
  p.transformNormal(layFlat());
  const float uOffset = p.x / (2.0f * halfSize) + static_cast<float>(time) / tiling;
  const float vOffset = p.z / (2.0f * halfSize);
  TextureCoordChannel& bump = *surface->getTextureCoordChannel(1);
  for (int i = 0; i <= gridRows; ++i) {
    for (int j = 0; j <= gridColumns; ++j) {
      const float u = static_cast<float>(j) / static_cast<float>(gridColumns) + uOffset;
      const float v = -static_cast<float>(i) / static_cast<float>(gridRows) + vOffset;
      bump.getCoord(j + (gridColumns + 1) * i).set(u * tiling, v * tiling, 0, 0);
    }
  }
  surface->updateDisplay(false, false, true, false);
}

// Laid flat at the water height under the camera; src + dst x src.
void Effect17::drawSurface(const Vector& place) {
  Matrix placement(place);
  placement *= layFlat();
  renderer->setObjectTransform(placement, 0);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendOne);
  renderer->setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendSourceColor);
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::off);
  renderer->setDeferredMode(0);
  surface->renderMeshDisplay();
  for (int stage = 0; stage < kChannels; ++stage) renderer->setTexture(stage, nullptr);
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
  renderer->setDeferredMode(1);
}
