/*
 * Each drawing runs two stages over one shared WaveSurface: waveSurface() rewrites its vertex grid
 * from the time, then placeParticles() reads that grid through the fixed quads and anchors and
 * rewrites the particles. init() has to run first, because both stages index the grid, the anchors
 * and the particle system without checks. Updates only advance the time, so the surface is
 * reshaped when it is drawn and not before.
 */
#include "effects/Effect29.h"

#include "effects/Effect19.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"

void Effect29::init() {
  time = 0.0;
  columns = rows = 30;
  particleCount = 2000;
  sizeX = sizeY = sizeZ = 800.0f;
  surface = new WaveSurface;
  // A row of 30 cells needs 31 vertices, so the grid holds 31 * 31 = 961 vertices for 900 cells.
  surface->vertices.setCount((columns + 1) * (rows + 1));
  surface->quads.setCount(columns * rows);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      const int k = j + i * (columns + 1);
      // The corners run round the cell and the row stride is columns + 1: cell 0 gets 0, 1, 32,
      // 31.
      surface->quads[j + i * columns] = WaveSurfaceQuad{k, k + 1, k + columns + 2, k + columns + 1};
    }
  }
  surface->anchors.setCount(particleCount);
  for (int i = 0; i < particleCount; ++i) {
    WaveSurfaceAnchor& anchor = surface->anchors[i];
    anchor.quad = randomInt(columns * rows);
    anchor.u = randomFloat();
    anchor.v = randomFloat();
  }
  particles = new Particles(renderer);
  particles->addMaterials(1);
  Effect19::setGlowMaterial(particles->getMaterial(0), "glowy", RenderStateValue::blendAdd);
  particles->addParticles(particleCount);
}

void Effect29::waveSurface() {
  const float s = static_cast<float>(time) / 8.0f;
  for (int i = 0; i <= rows; ++i) {
    const float v = static_cast<float>(i) / static_cast<float>(rows);
    for (int j = 0; j <= columns; ++j) {
      const float u = static_cast<float>(j) / static_cast<float>(columns);
      // The inner sine shifts the phase by up to a full turn either way, which makes the folds;
      // the outer one keeps x within +-sizeX.
      const float x = sizeX * fastSin(kTwoPi * (fastSin(1.2f * u + 1.52f * v + 0.57f * s) + 1.1f * u + 1.15f * v + 1.01f * s));
      const float y = sizeY * fastSin(kTwoPi * (fastSin(1.37f * u + 1.71f * v + 1.2f * s) + 1.2f * u + 1.27f * v + 0.87f * s));
      const float z = sizeZ * fastSin(kTwoPi * (fastSin(1.27f * u + 1.63f * v + 2.1f * s) + 1.3f * u + 1.38f * v + 0.77f * s));
      surface->vertices[j + i * (columns + 1)].set(x, y, z);
    }
  }
}

void Effect29::placeParticles() {
  const Array<Vector>& points = surface->vertices;
  for (int i = 0; i < particleCount; ++i) {
    const WaveSurfaceAnchor& anchor = surface->anchors[i];
    const WaveSurfaceQuad& q = surface->quads[anchor.quad];
    // Bilinear blend of the four corners: p lies at u on edge a-b, r at u on edge d-c, and v runs
    // from r to p. With u = 0.25 and v = 0.5 the weights are 0.375 for a and d, 0.125 for b and c.
    Vector along = points[q.b] - points[q.a];
    along.scale(anchor.u);
    const Vector p = points[q.a] + along;
    Vector below = points[q.c] - points[q.d];
    below.scale(anchor.u);
    const Vector r = points[q.d] + below;
    Vector across = p - r;
    across.scale(anchor.v);
    Particle& particle = particles->getParticle(i);
    particle.position = r + across;
    particle.material = 0;
    particle.rotation = static_cast<float>(time);
    particle.size = 27.0f;
    particle.color.set(0.1f, 0.4f, 1.0f, 1.0f);
  }
}

void Effect29::render(Renderable*, int passFlags) {
  if (!active || !drawsInMainPasses(passFlags)) return;
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  waveSurface();
  placeParticles();
  renderer->setObjectTransform(Matrix(), 0);
  // The particle system's own switch to the sorted queue is ignored: the
  // quads go out at once.
  renderer->setDeferredMode(0);
  renderer->setRenderStateEnabled(RenderGate::deferredMode, false);
  particles->render();
  // The gate opens before the mode is set back, or that call would be ignored too.
  renderer->setRenderStateEnabled(RenderGate::deferredMode, true);
  renderer->setDeferredMode(1);
}
