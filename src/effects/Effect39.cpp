#include "effects/Effect39.h"

#include "effects/BumpWater.h"
#include "effects/FlatQuad.h"
#include "foundation/MathFunctions.h"
#include "foundation/Vector.h"
#include "rendering/Renderer.h"

namespace {

constexpr int kClipPlane0 = 1;

// The camera reflected in y = 0: column 1 of its placement negated.
Matrix mirrorInGround(const Matrix& camera) {
  Matrix mirrored = camera;
  for (int row = 0; row < 4; ++row) mirrored.m[row * 4 + 1] = -mirrored.m[row * 4 + 1];
  return mirrored;
}

}  // namespace

Effect39::Effect39(Renderer* effectRenderer) : Effect(effectRenderer) {}

void Effect39::init() {
  time = 0.0;
  waterPlane.setPlaneFromPoints(Vector(0, 0, 1), Vector(1, 0, 0), Vector(0, 0, 0));
  reflectionTarget = renderer->createRenderTarget();
  reflectionTarget->resize(512, 512);
  waterHeight = 0.0f;
  halfSizeX = halfSizeZ = 2500.0f;
  buildSurface();
  bumpMap = BumpWater::loadBumpMap(renderer);
  tiling = 30.0f;
  bumpScale = 0.05f;
}

void Effect39::buildSurface() {
  surface = new Mesh;
  surface->setMaterialCount(1);
  surface->getMaterial(0).twoSided = true;
  surface->setTextureChannelCount(1);
  const Vector corners[4] = {Vector(-halfSizeX, 0, -halfSizeZ), Vector(halfSizeX, 0, -halfSizeZ),
                             Vector(halfSizeX, 0, halfSizeZ), Vector(-halfSizeX, 0, halfSizeZ)};
  FlatQuad::append(*surface, corners, Color(0.5f, 0.5f, 0.5f, 1.0f));
  surface->createMeshDisplay(renderer, true);
}

void Effect39::update(double dt) { advance(dt); }

void Effect39::render(Renderable*, int passFlags) {
  if (!active || passFlags != PassFlag::normal) return;
  const Matrix camera = renderer->getCameraMatrix();
  renderReflection(camera);
  Matrix placement;
  placement.setPosition(camera.getPosition().x, waterHeight, camera.getPosition().z);
  renderer->setObjectTransform(placement, 0);
  drawSurface(camera);
}

// The scene seen from the camera mirrored in the water, only what lies
// above the water; the mirror reverses the winding, so nothing is culled.
void Effect39::renderReflection(const Matrix& camera) {
  Renderable* part = Renderable::getActivePart();
  if (part == nullptr) return;
  RefPtr<RenderTarget> frameTarget = renderer->getTarget();
  // The switch draws what the frame had queued into the frame, so it comes
  // while the frame's camera is still set.
  renderer->setTarget(reflectionTarget.get());
  renderer->setCameraMatrix(mirrorInGround(camera));
  renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullNone);
  renderer->setRenderStateEnabled(RenderStateId::cullMode, false);
  renderer->setClipPlane(0, waterPlane);
  const int planes = renderer->getRenderState(RenderStateId::clipPlanes);
  renderer->setRenderState(RenderStateId::clipPlanes, planes | kClipPlane0);
  part->render(this, PassFlag::reflection);
  renderer->setRenderState(RenderStateId::clipPlanes, renderer->getRenderState(RenderStateId::clipPlanes) & ~kClipPlane0);
  renderer->setTarget(frameTarget.get());
  renderer->setRenderStateEnabled(RenderStateId::cullMode, true);
  renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullCounterClockwise);
  renderer->setCameraMatrix(camera);
}

// inverse(C) x M x projection x (scale and offset into 0..1); inverse(C) x
// M is the mirror itself, diag(1, -1, 1, 1), which also turns the screen's
// y into the texture's downward v.
Matrix Effect39::screenLookup(const Matrix& camera, const Matrix& mirrored) const {
  Matrix lookup = camera;
  lookup.invert();
  lookup *= mirrored;
  Matrix projection;
  projection.setProjection(renderer->getFrustum(), renderer->getAspect());
  lookup *= projection;
  Matrix toTexture;
  toTexture.m[0] = toTexture.m[5] = 0.5f;
  toTexture.m[12] = toTexture.m[13] = 0.5f;
  lookup *= toTexture;
  return lookup;
}

// The bump pattern stays fixed in the world, 30 repeats over the quad's
// 5000 units, and slides one repeat a second along x.
void Effect39::scrollBumpLayer(const Matrix& camera) {
  const Vector eye = camera.getPosition();
  const float uOffset = eye.x / (2.0f * halfSizeX) * tiling + positiveModulo(static_cast<float>(time), 1.0f);
  const float vOffset = eye.z / (2.0f * halfSizeZ) * tiling;
  TextureCoordChannel& coords = *surface->getTextureCoordChannel(0);
  coords.getCoord(0).set(uOffset, vOffset, 0, 0);
  coords.getCoord(1).set(tiling + uOffset, vOffset, 0, 0);
  coords.getCoord(2).set(tiling + uOffset, tiling + vOffset, 0, 0);
  coords.getCoord(3).set(uOffset, tiling + vOffset, 0, 0);
  surface->updateDisplay(false, false, true, false);
}

void Effect39::drawSurface(const Matrix& camera) {
  namespace tv = TextureStateValue;
  renderer->setTextureState(1, TextureStateId::texCoordIndex, tv::coordinatesCameraSpacePosition);
  renderer->setTextureState(1, TextureStateId::transformFlags, tv::transformCount4 | tv::transformProjected);
  renderer->setTextureTransform(screenLookup(camera, mirrorInGround(camera)), 1);
  BumpWater::animate(*bumpMap, time, bumpScale);
  scrollBumpLayer(camera);
  BumpEnvTexture::setupStages(renderer, 0, bumpMap.get(), reflectionTarget.get());
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendOne);
  renderer->setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendSourceColor);
  renderer->setDeferredMode(0);
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::off);
  surface->renderMeshDisplay();
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
  renderer->setDeferredMode(1);
  renderer->setTextureState(1, TextureStateId::texCoordIndex, tv::coordinatesPassThrough);
  renderer->setTextureState(1, TextureStateId::transformFlags, tv::transformDisable);
  renderer->setTextureTransform(Matrix(), 1);
}
