/*
 * Runs a fixed pool of bubbles: update steps all slots and now and then revives a free one, render
 * copies the pool into the particles and draws them. A slot's dead flag is its only mark of being
 * free, so resetStates can empty the pool by setting it.
 */
#include "effects/Effect22.h"

#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"

void Effect22::init() {
  time = 0.0;
  simulationClock.reset();
  particles = new Particles(renderer);
  particles->addMaterials(1);
  Effect19::setGlowMaterial(particles->getMaterial(0), "Bubble", RenderStateValue::blendAdd);
  particles->addParticles(kSlots);
  resetStates();
}

void Effect22::resetStates() {
  states.setCount(particles->getCount());
  for (int i = 0; i < states.getCount(); ++i) {
    states[i].dead = true;
    states[i].material = 0;
  }
  particles->invalidateDisplay();
}

void Effect22::spawnBubble(const Vector& position) {
  // Takes the first free slot and overwrites all its fields, so nothing of the former bubble
  // remains. With 20 new bubbles a second living 7 seconds, about 140 slots are busy on average.
  for (int i = 0; i < states.getCount(); ++i) {
    BubbleState& s = states[i];
    if (!s.dead) continue;
    s.position = position;
    s.size = randomFloat() * 8.0f + 0.1f;
    s.rotation = 0.0f;
    s.age = 0.0;
    s.velocity.set(0.0f, (randomFloat() + 0.1f) / 10.0f, 0.0f);
    s.acceleration.set(0.0f, randomFloat() / 40.0f + 0.006666667f, 0.0f);
    s.dead = false;
    s.material = 0;
    s.colour.set(1.0f, 1.0f, 1.0f, 1.0f);
    return;
  }
}

// The wobble is added only to the drawn position. Stored in the state, it would pile up from step
// to step.
Vector Effect22::wobblePosition(const BubbleState& s) {
  const float age = static_cast<float>(s.age);
  return s.position + Vector(6.3f * fastSin(12.0f * age), 6.3f * fastCos(13.0f * age), 6.3f * fastSin(15.0f * age));
}

void Effect22::stepState(BubbleState& s) {
  if (s.age > 0.0) {
    s.position += s.velocity;
    s.velocity += s.acceleration;
    if (s.age > kLifetime) s.dead = true;
  }
  s.age += 0.01;
}

void Effect22::copyToParticles() {
  for (int i = 0; i < particles->getCount(); ++i) {
    const BubbleState& s = states[i];
    Particle& p = particles->getParticle(i);
    p.material = s.material;
    p.position = wobblePosition(s);
    p.rotation = s.rotation;
    p.size = s.dead ? 0.0f : s.size;
    p.color = s.colour;
  }
}

int Effect22::getLiveCount() const {
  int live = 0;
  for (int i = 0; i < states.getCount(); ++i) live += states[i].dead ? 0 : 1;
  return live;
}

void Effect22::update(double dt) {
  if (!advance(dt)) return;
  const int steps = simulationClock.stepsAtRate(time, kRate);
  for (int n = 0; n < steps; ++n) {
    for (int i = 0; i < states.getCount(); ++i) stepState(states[i]);
    // Spawning after the stepping lets a new bubble take its first step, which only raises its
    // age, in the next round.
    if (randomInt(5) == 0) spawnBubble(Vector(0.0f, 0.0f, 0.0f));
  }
}

void Effect22::render(Renderable*, int passFlags) {
  if (!active || !drawsInMainPasses(passFlags)) return;
  copyToParticles();
  renderer->setObjectTransform(Matrix(), 0);
  particles->render();
}
