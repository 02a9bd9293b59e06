/*
 * Runs a two-buffer wave simulation on the CPU and shows it as a chrome sheet. init must come
 * first: it allocates both buffers and the mesh. update then runs as many fixed steps as the clock
 * grants, some preceded by a random drop, and each step marks the surface dirty; render turns the
 * newest buffer into vertices and normals only when it finds that mark. The parity of stepCount
 * decides which buffer is newest, and addDrop, stepWaves and rebuildSurface all depend on it.
 */
#include "effects/Effect15.h"

#include "effects/OnePictureCubeTexture.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"

DroppedStepClock Effect15::stepClock;

void Effect15::init(Vector origin) {
  position = origin;
  halfSizeX = halfSizeZ = 500.0f;
  cellsX = cellsZ = 50;
  subdivX = subdivZ = 4;
  // (50 + 1) * 4 = 204 cells a side, so the last vertex, 50, reads cell 200 and stays inside the
  // field.
  waveWidth = (cellsX + 1) * subdivX;
  waveDepth = (cellsZ + 1) * subdivZ;
  stepCount = 0;
  time = 0.0;
  waveHeights.grow(2 * waveWidth * waveDepth);
  // Still water in both buffers, as the first step reads one as the current heights and the other
  // as those before.
  waveHeights.fill(0.0f);

  const int columns = cellsX + 1;
  surface = new Mesh;
  surface->setMaterialCount(1);
  surface->getMaterial(0).twoSided = true;
  surface->addTriangles(2 * cellsX * cellsZ, false);
  surface->addVertices(columns * (cellsZ + 1), false);
  surface->addNormals(columns * (cellsZ + 1), false);
  surface->addColors(1, false)->set(0.55f, 0.55f, 0.99f, 1.0f);
  for (int i = 0; i < cellsZ; ++i) {
    for (int j = 0; j < cellsX; ++j) {
      const int a = columns * i + j, b = a + 1, c = columns * (i + 1) + j, d = c + 1;
      Triangle* pair = &surface->getTriangle(2 * (cellsX * i + j));
      pair[0].setVertices(a, b, d).setNormalsFromVertices().setMaterial(0).setColors(0, 0, 0);
      pair[1].setVertices(d, c, a).setNormalsFromVertices().setMaterial(0).setColors(0, 0, 0);
    }
  }
  environment = OnePictureCubeTexture::create(renderer, "chrome1");
  surfaceDirty = true;
  // The display is made from the mesh, so positions and normals must be filled in first.
  // surfaceDirty stays true, and the first render writes them once more.
  rebuildSurface();
  surface->createMeshDisplay(renderer, true);
}

// Vertex (j, i) at the height of wave cell (4j, 4i) of the newest buffer.
void Effect15::rebuildSurface() {
  const int newest = stepCount & 1;
  const int columns = cellsX + 1;
  for (int i = 0; i <= cellsZ; ++i) {
    for (int j = 0; j <= cellsX; ++j) {
      const float h = waveHeight(newest, subdivX * j, subdivZ * i);
      // j = 0 lands at -500 and j = 50 at +500; a wave height of 0.5 lifts the vertex 20 units.
      // position is not added here, as placement comes from transform.
      surface->getVertex(columns * i + j)
          .set(static_cast<float>(j) * 2.0f * halfSizeX / static_cast<float>(cellsX) - halfSizeX, 40.0f * h,
               static_cast<float>(i) * 2.0f * halfSizeZ / static_cast<float>(cellsZ) - halfSizeZ);
    }
  }
  surface->calculateVertexNormals();
}

// Counting up first makes the older buffer the destination, so h still holds the height of two
// steps back when it is read and then replaced. Neighbours come only from src, so the scan order
// does not matter. A lone 0.5 in src gives each neighbour whose old height is 0 a new height of
// 0.5 / 2 * 0.99 = 0.2475.
void Effect15::stepWaves() {
  ++stepCount;
  const int dst = stepCount & 1, src = 1 - dst;
  for (int z = 1; z < waveDepth - 1; ++z) {
    for (int x = 1; x < waveWidth - 1; ++x) {
      const float around = waveHeight(src, x - 1, z) + waveHeight(src, x + 1, z) + waveHeight(src, x, z + 1) +
                           waveHeight(src, x, z - 1);
      float& h = waveHeight(dst, x, z);
      h = (around / 2.0f - h) * 0.99f;
    }
  }
  // The rim lacks neighbours and is left out above. Holding it at 0 reflects the waves and wipes
  // anything addDrop put there.
  for (int x = 0; x < waveWidth; ++x) waveHeight(dst, x, 0) = waveHeight(dst, x, waveDepth - 1) = 0.0f;
  for (int z = 0; z < waveDepth; ++z) waveHeight(dst, 0, z) = waveHeight(dst, waveWidth - 1, z) = 0.0f;
  surfaceDirty = true;
}

namespace {
float clampedTo(float v, float high) { return v < 0.0f ? 0.0f : (v > high ? high : v); }
}  // namespace

// Raises the older buffer, which the next step overwrites, in a disc around
// `point` (so the surface dips there at the next step).
void Effect15::addDrop(const Vector& point, float radius) {
  // At stepCount 0 this is -1 & 1 = 1, the buffer the first step writes. The raised 0.5 is
  // subtracted there, so still water goes to (0 - 0.5) * 0.99 = -0.495.
  const int target = (stepCount - 1) & 1;
  // Wave cells per unit: 50 / 1000 * 4 = 0.2, so a radius of 25 covers 5 cells and the middle of
  // the sheet is cell 100.
  const float kx = static_cast<float>(cellsX) / (2.0f * halfSizeX) * static_cast<float>(subdivX);
  const float kz = static_cast<float>(cellsZ) / (2.0f * halfSizeZ) * static_cast<float>(subdivZ);
  const float gx = (point.x - position.x + halfSizeX) * kx;
  const float gz = (point.z - position.z + halfSizeZ) * kz;
  const float rx = radius * kx, rz = radius * kz;
  const float reach = rx * rx;
  const float lastX = static_cast<float>(waveWidth - 1), lastZ = static_cast<float>(waveDepth - 1);
  // Clamping keeps the indices inside the field. A drop wholly beyond one edge gets equal limits
  // there, so its loop is empty.
  const float x0 = clampedTo(gx - rx - 0.5f * kx, lastX), x1 = clampedTo(gx + rx + 0.5f * kx, lastX);
  const float z0 = clampedTo(gz - rz - 0.5f * kz, lastZ), z1 = clampedTo(gz + rz + 0.5f * kz, lastZ);
  float dz = z0 - gz;
  for (int z = static_cast<int>(z0); z < static_cast<int>(z1); ++z, dz += 1.0f) {
    float dx = x0 - gx;
    for (int x = static_cast<int>(x0); x < static_cast<int>(x1); ++x, dx += 1.0f) {
      if (dx * dx + dz * dz < reach) waveHeight(target, x, z) += 0.5f;
    }
  }
}

void Effect15::update(double dt) {
  // Comes before advance, so the clock gets the time as it stood before this update.
  stepClock.start(time);
  if (!advance(dt)) return;
  const int steps = stepClock.steps(time, kStep);
  for (int i = 0; i < steps; ++i) {
    // Tested once per step, not per frame: 0.03 * 60 gives about 1.8 drops a second at any frame
    // rate.
    if (randomFloat() < kDropChance) {
      const float z = randomFloat() * 2.0f * halfSizeZ - halfSizeZ;
      const float x = randomFloat() * 2.0f * halfSizeX - halfSizeX;
      addDrop(position + Vector(x, 0.0f, z), kDropRadius);
    }
    stepWaves();
  }
}

void Effect15::render(Renderable*, int passFlags) {
  if (!active) return;
  if (!drawsInMainPasses(passFlags) && (passFlags & PassFlag::reflection) == 0) return;
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  renderer->setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendOne);
  renderer->setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendOne);
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullCounterClockwise);
  renderer->setDeferredMode(0);
  if (surfaceDirty) {
    // Several renders between two steps share one rebuild and upload; the next stepWaves sets the
    // flag again.
    surfaceDirty = false;
    rebuildSurface();
    surface->updateDisplay(true, false, false, true);
  }
  renderer->setTexture(0, environment.get());
  renderer->setObjectTransform(transform, 0);
  surface->renderMeshDisplay();
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
  renderer->setDeferredMode(1);
}
