#include "effects/Particles.h"

#include <cmath>

#include "foundation/Diagnostics.h"
#include "rendering/Renderer.h"

namespace {

constexpr int kCorners = 4;
constexpr int kTrianglesPerQuad = 2;
// The quad's corners as multiples of its size, clockwise from the top left
// (the front face under the default culling), and their coordinates.
constexpr float kCornerX[kCorners] = {-1.0f, 1.0f, 1.0f, -1.0f};
constexpr float kCornerY[kCorners] = {1.0f, 1.0f, -1.0f, -1.0f};
constexpr float kCornerU[kCorners] = {0.0f, 1.0f, 1.0f, 0.0f};
constexpr float kCornerV[kCorners] = {0.0f, 0.0f, 1.0f, 1.0f};
// Triangles (0, 1, 2) and (2, 3, 0) of each quad.
constexpr int kQuadCorners[kTrianglesPerQuad][3] = {{0, 1, 2}, {2, 3, 0}};

}  // namespace

Particles::Particles(Renderer* particleRenderer) : mesh(new Mesh), renderer(particleRenderer) {
  mesh->setTextureChannelCount(1);
}

void Particles::setType(int newType) {
  type = newType;
  markDirty();
}

int Particles::addMaterials(int n) {
  int first = mesh->addMaterials(n);
  markDirty();
  return first + n - 1;
}

Material& Particles::getMaterial(int index) {
  markDirty();
  return mesh->getMaterial(index);
}

Particle* Particles::addParticles(int n) {
  markDirty();
  return particles.grow(n);
}

Particle& Particles::getParticle(int index) {
  markDirty();
  return particles[index];
}

void Particles::setParticle(int index, const Particle& particle) {
  markDirty();
  particles[index] = particle;
}

int Particles::addParticle(const Particle& particle) {
  markDirty();
  return particles.add(particle);
}

void Particles::clear() {
  markDirty();
  particles.setCount(0);
}

void Particles::render() {
  buildDisplayList();
  draw();
}

void Particles::buildDisplayList() {
  if (type == kParticle3D) {
    if (!dirty) return;
    dirty = false;
    clearGeometry();
    displayed = false;
    trace("Particles::buildDisplayList - PARTICLE3D not yet implemented");
    return;
  }
  if (type != kCameraFacing) return;
  // Only the quads' facing depends on the view: the camera's turn, not
  // its place.
  Matrix facing = renderer->getCameraMatrix();
  facing.setPosition(0.0f, 0.0f, 0.0f);
  if (facing.equals(lastCamera) && !dirty) return;
  lastCamera = facing;
  dirty = false;
  rebuild(facing);
}

// Array counts are set rather than the lists replaced, so a system whose
// count stays keeps its storage: a rebuild allocates nothing.
void Particles::clearGeometry() {
  Mesh& m = *mesh;
  m.vertices.setCount(0);
  m.normals.setCount(0);
  m.colors.setCount(0);
  m.vertexWeights.setCount(0);
  m.triangles.setCount(0);
  m.getTextureFaceChannel(0)->faces.setCount(0);
  m.getTextureCoordChannel(0)->coords.setCount(0);
  m.resetOffsets();
}

void Particles::layOutQuads(int count) {
  Mesh& m = *mesh;
  m.vertices.setCount(count * kCorners);
  m.colors.setCount(count);
  m.triangles.setCount(count * kTrianglesPerQuad);
  TextureFaceChannel& faces = *m.getTextureFaceChannel(0);
  TextureCoordChannel& coords = *m.getTextureCoordChannel(0);
  faces.faces.setCount(count * kTrianglesPerQuad);
  coords.coords.setCount(count * kCorners);
  coords.components = 2;
  for (int i = 0; i < count; ++i) {
    const int corner = i * kCorners;
    for (int k = 0; k < kCorners; ++k) coords.coords[corner + k].set(kCornerU[k], kCornerV[k], 0.0f, 0.0f);
    for (int t = 0; t < kTrianglesPerQuad; ++t) {
      const int* c = kQuadCorners[t];
      faces.faces[i * kTrianglesPerQuad + t].set(corner + c[0], corner + c[1], corner + c[2]);
      m.triangles[i * kTrianglesPerQuad + t].setVertices(corner + c[0], corner + c[1], corner + c[2]).setColors(i, i, i);
    }
  }
}

bool Particles::writeQuad(int i, const Particle& particle, const Matrix& facing) {
  Mesh& m = *mesh;
  // The rows of (rotation about z) x facing that carry the corner's x and y.
  const float c = std::cos(particle.rotation);
  const float s = std::sin(particle.rotation);
  const Vector across(c * facing.m[0] + s * facing.m[4], c * facing.m[1] + s * facing.m[5],
                      c * facing.m[2] + s * facing.m[6]);
  const Vector up(c * facing.m[4] - s * facing.m[0], c * facing.m[5] - s * facing.m[1],
                  c * facing.m[6] - s * facing.m[2]);
  const float size = particle.size;
  for (int k = 0; k < kCorners; ++k) {
    const float x = kCornerX[k] * size;
    const float y = kCornerY[k] * size;
    m.vertices[i * kCorners + k].set(particle.position.x + x * across.x + y * up.x,
                                     particle.position.y + x * across.y + y * up.y,
                                     particle.position.z + x * across.z + y * up.z);
  }
  m.colors[i] = particle.color;
  bool moved = false;
  for (int t = 0; t < kTrianglesPerQuad; ++t) {
    Triangle& triangle = m.triangles[i * kTrianglesPerQuad + t];
    moved = moved || triangle.material != particle.material;
    triangle.setMaterial(particle.material);
  }
  return moved;
}

void Particles::rebuild(const Matrix& facing) {
  ++buildCount;
  const int count = particles.getCount();
  if (count == 0) {
    clearGeometry();
    displayed = false;
    lastCount = 0;
    return;
  }
  // The corner coordinates, faces and triangle indices depend on the count
  // only; they are laid out again when it changes (or after PARTICLE3D).
  const bool sameLayout = mesh->vertices.getCount() == count * kCorners;
  if (!sameLayout) layOutQuads(count);
  bool materialsMoved = false;
  for (int i = 0; i < count; ++i) materialsMoved = writeQuad(i, particles[i], facing) || materialsMoved;
  // An unchanged count rewrites the display in place; a particle that
  // changed its material belongs to another part of the display, which
  // only a new display gives it.
  if (count == lastCount && displayed && !materialsMoved) {
    mesh->updateDisplay(false, true, true, true);
  } else {
    mesh->createMeshDisplay(renderer, true);
    ++displayCreationCount;
  }
  displayed = true;
  lastCount = count;
}

void Particles::draw() {
  if (!displayed || mesh->getMeshDisplay() == nullptr) return;
  renderer->setDeferredMode(1);
  mesh->renderMeshDisplay();
  renderer->drawDeferred();
  renderer->setDeferredMode(1);
}
