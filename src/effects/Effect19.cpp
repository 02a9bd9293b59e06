/*
 * Simulates a burst of particles in an array of states and copies it into the drawable particles
 * only when drawing. init spawns the first burst; update runs the fixed steps that are due and
 * notes whether all states are dead; render answers that note by spawning the next burst before it
 * copies and draws. Positions are relative to the burst point, which is kept in burstTransform
 * alone.
 */
#include "effects/Effect19.h"

#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"

void Effect19::setGlowMaterial(Material& material, const char* texture, int blendOperation) {
  material.textureNames.add(String(texture));
  material.lit = false;
  material.twoSided = false;
  material.srcBlend = RenderStateValue::blendOne;
  material.destBlend = RenderStateValue::blendOne;
  material.blendOperation = blendOperation;
}

void Effect19::init() {
  time = 0.0;
  simulationClock.reset();
  allDead = false;
  particles = new Particles(renderer);
  particles->addMaterials(2);
  setGlowMaterial(particles->getMaterial(0), "Glowy", RenderStateValue::blendAdd);
  // Reverse subtraction takes the texture away from the frame, so a white particle darkens it, and
  // the darkening weakens as the colour fades to black.
  setGlowMaterial(particles->getMaterial(1), "Glowy", RenderStateValue::blendReverseSubtract);
  particles->addParticles(kParticles);
  spawnBurst(Vector(0.0f, 0.0f, 0.0f));
}

void Effect19::spawnBurst(const Vector& position) {
  burstTransform.setIdentity();
  burstTransform.setPosition(position);
  resetStates();
  ++bursts;
}

void Effect19::resetStates() {
  states.setCount(particles->getCount());
  for (int i = 0; i < states.getCount(); ++i) {
    ParticleState& s = states[i];
    // Kind 0 with probability 1/2, kind 1 with 1/3, kind 2 with 1/6.
    int kind = randomInt(3);
    // Half of the draws of 2 fall back to 0, so kind 0 gets 1/3 + 1/6 = 1/2.
    if (kind == 2 && randomInt(2) == 0) kind = 0;
    s.position.x = randomFloat() - 0.5f;
    s.position.y = randomFloat() - 0.5f;
    s.position.z = randomFloat() - 0.5f;
    s.size = 10.0f;
    s.rotation = 0.0f;
    s.age = 0.0;
    s.velocity.x = (2.0f * randomFloat() - 1.0f) / 1.5f;
    s.velocity.y = 2.0f * randomFloat() + 0.1f;
    s.velocity.z = (2.0f * randomFloat() - 1.0f) / 1.5f;
    s.acceleration.set(0.0f, -0.02f, 0.0f);
    s.dead = false;
    s.material = 0;
    s.colour.set(1.0f, 0.5f, 0.0f, 1.0f);
    if (kind == 1) {
      s.velocity.scale(1.3f);
      s.size *= 0.8f;
    } else if (kind == 2) {
      s.material = 1;
      s.size = 20.0f;
      s.colour.set(1.0f, 1.0f, 1.0f, 1.0f);
    }
  }
  particles->invalidateDisplay();
}

void Effect19::stepState(ParticleState& s) {
  // The first step only raises the age. After that a channel starting at 1 needs 194 fades to get
  // below 0.02, so a particle dies on step 195. Sparks and puffs both start with red at 1, so they
  // end together.
  if (s.age > 0.0) {
    s.position += s.velocity;
    s.velocity += s.acceleration;
    s.colour.r *= 0.98f;
    s.colour.g *= 0.98f;
    s.colour.b *= 0.98f;
    if (s.colour.r <= 0.02f && s.colour.g <= 0.02f && s.colour.b <= 0.02f) s.dead = true;
  }
  s.age += 0.01;
}

void Effect19::copyToParticles() {
  // Relies on resetStates having sized the states to the particle count.
  for (int i = 0; i < particles->getCount(); ++i) {
    const ParticleState& s = states[i];
    Particle& p = particles->getParticle(i);
    p.material = s.material;
    p.position = s.position;
    p.rotation = s.rotation;
    p.size = s.size;
    p.color = s.colour;
  }
}

void Effect19::update(double dt) {
  if (!advance(dt)) return;
  const int steps = simulationClock.stepsAtRate(time, kRate);
  for (int n = 0; n < steps; ++n) {
    for (int i = 0; i < states.getCount(); ++i) stepState(states[i]);
  }
  allDead = true;
  // The loop stops at the first living state, which leaves allDead false.
  for (int i = 0; i < states.getCount() && allDead; ++i) allDead = states[i].dead;
}

void Effect19::render(Renderable*, int passFlags) {
  if (!active || !drawsInMainPasses(passFlags)) return;
  if (allDead) {
    const float x = (randomFloat() - 0.5f) * 100.0f;
    const float y = (randomFloat() - 0.5f) * 100.0f;
    const float z = (randomFloat() - 0.5f) * 100.0f;
    spawnBurst(Vector(x, y, z));
  }
  copyToParticles();
  renderer->setObjectTransform(burstTransform, 0);
  particles->render();
}
