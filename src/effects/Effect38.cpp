#include "effects/Effect38.h"

#include <cmath>

#include "rendering/Renderer.h"
#include "scene/RM_Object.h"
#include "scene/RM_Texture.h"

namespace {

constexpr int kDepthMapSize = 1024;
constexpr float kClearedDepth = 0.975f;
// The bias against self-shadowing, as a fraction of the depth range
// (400000 steps of a 24-bit depth buffer).
constexpr double kBiasFraction = 400000.0 / 16777216.0;

// Everything the scene could change while it is drawn on top of itself:
// texture binding, stage states, blending, depth writes, deferred mode and
// lighting, in the order they are locked and unlocked.
constexpr int kLockedStates[] = {
    RenderGate::textureBinding,        RenderGate::textureStates, RenderStateId::alphaBlend,
    RenderStateId::sourceBlend,        RenderStateId::destinationBlend, RenderStateId::zWrite,
    RenderGate::deferredMode,          RenderStateId::lighting,
};

}  // namespace

Effect38::Effect38(Renderer* effectRenderer) : Effect(effectRenderer) {}

void Effect38::init() {
  time = 0.0;
  depthMap = renderer->createDepthTarget();
  depthMap->resize(kDepthMapSize, kDepthMapSize);
  lightTexture = rmTexture.getTexture("tolbrek");
  lightObject = rmObject.getObject("dorinobj1");
  lightObject->startTimers(0.0);
  lightObject->setLightsOn(true);
  lightPlacement.setLookAt(Vector(-250, 0, 0), Vector(0, 0, 0), Vector(0, 1, 0));
  lightFrustum.set(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500.0f, false);
  lightFrustum.setKeepAspect(false);
  lightProjection.setProjection(lightFrustum, 1.0f);
  lightProjection.print("lfrustumMatrix");
  buildShadowBias();
}

// Clip space to depth-texture space: u = 0.5 x + 0.5, v = -0.5 y + 0.5, each
// with half a texel added, and the depth in the depth target's own integer
// units less the bias. The units follow the target's real precision: a
// 16-bit depth buffer (no stencil) compares in 2^16 steps, not 2^24.
void Effect38::buildShadowBias() {
  int bits = depthMap->getDepthBits();
  if (bits == 0) bits = 24;
  const double steps = std::ldexp(1.0, bits);
  const int width = depthMap->getWidth() > 0 ? depthMap->getWidth() : kDepthMapSize;
  const float offset = 0.5f + 0.5f / static_cast<float>(width);
  shadowBias.setIdentity();
  shadowBias.m[0] = 0.5f;
  shadowBias.m[5] = -0.5f;
  shadowBias.m[10] = static_cast<float>(steps);
  shadowBias.m[12] = offset;
  shadowBias.m[13] = offset;
  shadowBias.m[14] = static_cast<float>(-kBiasFraction * steps);
}

void Effect38::update(double dt) { advance(dt); }

void Effect38::render(Renderable*, int) {}

void Effect38::renderDepthMap(Renderable*, int passFlags) {
  if (!active || passFlags != PassFlag::normal) return;
  Renderable* part = Renderable::getActivePart();
  if (part == nullptr) return;
  const Matrix camera = renderer->getCameraMatrix();
  const Frustum frustum = renderer->getFrustum();
  RefPtr<RenderTarget> frameTarget = renderer->getTarget();
  renderer->setTarget(depthMap.get());
  renderer->clear(1 | 2, Color(0, 0, 0, 0), 0, kClearedDepth);
  const int colorWrite = renderer->getRenderState(RenderStateId::colorWrite);
  renderer->setRenderState(RenderStateId::colorWrite, 0);
  renderer->setRenderStateEnabled(RenderStateId::colorWrite, false);
  renderer->setRenderState(RenderStateId::shadeMode, RenderStateValue::shadeFlat);
  renderer->setCameraMatrix(lightPlacement);
  renderer->setFrustum(lightFrustum);
  part->render(this, PassFlag::depth);
  renderer->setRenderState(RenderStateId::shadeMode, RenderStateValue::shadeGouraud);
  renderer->setRenderStateEnabled(RenderStateId::colorWrite, true);
  renderer->setRenderState(RenderStateId::colorWrite, colorWrite);
  renderer->setTarget(frameTarget.get());
  renderer->setCameraMatrix(camera);
  renderer->setFrustum(frustum);
}

void Effect38::renderProjected(Renderable*, int passFlags) {
  if (!active || passFlags != PassFlag::normal) return;
  Renderable* part = Renderable::getActivePart();
  if (part == nullptr) return;
  namespace tv = TextureStateValue;
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendOne);
  renderer->setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendOne);
  renderer->setDeferredMode(0);
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::off);
  // Camera space to the world, into the light's view and projection, then
  // into depth-texture space.
  Matrix lightView = lightPlacement;
  lightView.invert();
  const Matrix projection = renderer->getCameraMatrix() * lightView * lightProjection * shadowBias;
  renderer->setTexture(0, depthMap.get());
  renderer->setTextureState(0, TextureStateId::texCoordIndex, tv::coordinatesCameraSpacePosition);
  renderer->setTextureState(0, TextureStateId::transformFlags, tv::transformCount4 | tv::transformProjected);
  renderer->setTextureState(0, TextureStateId::minFilter, tv::filterLinear);
  renderer->setTextureState(0, TextureStateId::magFilter, tv::filterLinear);
  renderer->setTextureState(0, TextureStateId::mipFilter, tv::filterNone);
  renderer->setTextureTransform(projection, 0);
  lockSceneStates(true);
  part->render(this, PassFlag::depth);
  lockSceneStates(false);
  renderer->setTextureState(0, TextureStateId::texCoordIndex, tv::coordinatesPassThrough);
  renderer->setTextureState(0, TextureStateId::transformFlags, tv::transformDisable);
  renderer->setTextureTransform(Matrix(), 0);
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
  renderer->setDeferredMode(1);
  drawLightObject();
}

void Effect38::lockSceneStates(bool locked) {
  for (int gate : kLockedStates) renderer->setRenderStateEnabled(gate, !locked);
}

// The light's model at a tenth of its size, animated by the effect's time.
void Effect38::drawLightObject() {
  if (lightObject.isNull()) return;
  Matrix placement;
  placement.scaleBasis(0.1f);
  placement *= lightPlacement;
  lightObject->render(placement);
  lightObject->update(time);
}
