#include "parts/ParticleViewerPart.h"

#include "app/CameraFrustum.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"

namespace {

const Vector kLightStart(-200, 0, 0);
constexpr float kParticleSize = 10.0f;
constexpr float kParticleBound = 500.0f;

// A particle material: the glow picture added, or taken away from what
// lies behind it.
void glowMaterial(Material& material, int operation) {
  material.textureNames.add(String("BumpGlow"));
  material.lit = false;
  material.twoSided = false;
  material.srcBlend = RenderStateValue::blendOne;
  material.destBlend = RenderStateValue::blendOne;
  material.blendOperation = operation;
}

}  // namespace

void ParticleViewerPart::create() {
  // The object and its copies stand 100 to 3000 units from the camera.
  CameraFrustum::useFarScene(renderer);
  createSkyGlowAndScene();
  scene->setShadow(kLightStart, 100.0f, true);
  createLightsFontAndMirror();
  createParticles();
}

// 2000 particles in the cube from -500 to 500, each with a speed from 3 to
// 33 units a render along -x and one of the two materials.
void ParticleViewerPart::createParticles() {
  particles = new Particles(renderer);
  particles->addMaterials(2);
  glowMaterial(particles->getMaterial(0), RenderStateValue::blendAdd);
  glowMaterial(particles->getMaterial(1), RenderStateValue::blendReverseSubtract);
  particles->addParticles(kParticleCount);
  for (int i = 0; i < kParticleCount; ++i) {
    const float x = (randomFloat() - 0.5f) * 2.0f * kParticleBound;
    const float y = (randomFloat() - 0.5f) * 2.0f * kParticleBound;
    const float z = (randomFloat() - 0.5f) * 2.0f * kParticleBound;
    startPositions.add(Vector(x, y, z));
    speeds.add((randomFloat() + 0.1f) * 30.0f);
    kinds.add(randomInt(2));
  }
}

Vector ParticleViewerPart::shadowLightPosition() const {
  const float angle = static_cast<float>(time);
  Matrix circling;
  circling.setRotationY(angle);
  Matrix aboutX;
  aboutX.setRotationX(angle);
  circling *= aboutX;
  Vector light = kLightStart;
  light.transformCoord(circling);
  return light;
}

void ParticleViewerPart::render(Renderable* requester, int passFlags) {
  const bool mainPass = (passFlags & PassFlag::normal) != 0;
  if (mainPass) navigation.navigate(renderer, *scene);
  mirror->setClipPlane(requester, passFlags);
  if (mainPass) scene->update(time);
  useSceneCamera();
  drawSky(requester, passFlags);
  renderer->updateLights();
  const Vector light = shadowLightPosition();
  scene->setShadow(light, 4000.0f, true);
  renderer->setDeferredMode(2);
  drawCopies(light);
  renderer->setDeferredMode(1);
  renderer->drawDeferred();
  mirror->renderFloor(requester, passFlags);
  moveParticles();
  renderer->setObjectTransform(Matrix(), 0);
  particles->render();
  if (mainPass && glowOn) glow->render(requester, passFlags);
  printFrameStatistics(requester, passFlags);
}

// The sky box clears what it covers; without its picture the passes it
// would have cleared are cleared to black.
void ParticleViewerPart::drawSky(Renderable* requester, int passFlags) {
  if (!skyShown && (passFlags & (PassFlag::normal | PassFlag::reflection | PassFlag::secondMain)) != 0) {
    renderer->clear(1 | 2, Color(0, 0, 0, 0), 0, 1.0f);
  }
  skyBox->render(requester, passFlags);
}

// The object with its shadows, a shadowless copy at the light, and eight
// copies on orbits about the object, all turned by the mouse.
void ParticleViewerPart::drawCopies(const Vector& light) {
  Matrix placement = navigation.objectTurn();
  scene->render(placement);
  scene->disableShadow(true);
  placement.setPosition(light);
  scene->render(placement);
  const float t = static_cast<float>(time);
  for (int k = 0; k < kOrbitingCopies; ++k) {
    const float phase = t / 3.0f + static_cast<float>(k);
    placement.setPosition(100.0f * fastSin(phase), 100.0f * fastCos(phase),
                          100.0f * fastSin(t / 2.34f + 1.4f * static_cast<float>(k)));
    scene->render(placement);
  }
}

// Every particle is drawn where it is and then moved on along -x; one that
// leaves the cube comes back in at the far side.
void ParticleViewerPart::moveParticles() {
  for (int i = 0; i < kParticleCount; ++i) {
    Particle& p = particles->getParticle(i);
    p.color.set(1, 1, 1, 1);
    p.size = kParticleSize;
    p.position = startPositions[i];
    p.rotation = 0.0f;
    p.material = kinds[i];
    Vector& at = startPositions[i];
    at.x -= speeds[i];
    if (at.x < -kParticleBound) at.x = kParticleBound;
  }
}

