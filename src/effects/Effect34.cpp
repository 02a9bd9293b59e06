/*
 * Builds a bundle of tubes once and animates them by matrix alone. A WavyTube gathers its
 * parameters through the setters; build then lays circles of vertices along the curve that pointAt
 * gives, and render turns and sinks the finished mesh. Effect34::init gives its tubes stepped
 * amplitudes, phases and speeds, update moves the shared clock on, and render passes that time to
 * every tube.
 */
#include "effects/Effect34.h"

#include "foundation/Diagnostics.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"
#include "scene/RM_Texture.h"

void WavyTube::setShape(float tubeAmplitude, float tubeRadius, float tubeLength, int ringCount, int sideCount) {
  amplitude = tubeAmplitude;
  radius = tubeRadius;
  length = tubeLength;
  rings = ringCount;
  sides = sideCount;
  shapeSet = true;
}

namespace {
void setWave(float (&wave)[4], float a, float b, float c, float d) {
  wave[0] = a;
  wave[1] = b;
  wave[2] = c;
  wave[3] = d;
}
}  // namespace

void WavyTube::setWaveX(float a, float b, float c, float d) {
  setWave(xWave, a, b, c, d);
  xSet = true;
}

void WavyTube::setWaveZ(float a, float b, float c, float d) {
  setWave(zWave, a, b, c, d);
  zSet = true;
}

void WavyTube::setSpeed(float radiansPerSecond) {
  speed = radiansPerSecond;
  speedSet = true;
}

Vector WavyTube::pointAt(float t) const {
  // Each parameter serves twice: as a frequency along the tube and as a phase.
  const float* x = xWave;
  const float* z = zWave;
  // Each term lies between -1 and 1, so half the amplitude times two terms keeps the axis within
  // one amplitude in x, and likewise in z.
  const float x1 = fastSin(fastSin(x[1] * t + x[1]) + x[0] * t + x[0]);
  const float x2 = fastSin(fastSin(x[3] * t + x[3]) + x[2] * t + x[2]);
  const float z1 = fastCos(fastSin(z[1] * t + z[1]) + z[0] * t + z[0]);
  const float z2 = fastCos(fastSin(z[3] * t + z[3]) + z[2] * t + z[2]);
  Vector point((x1 + x2) * amplitude / 2.0f, t * length, (z1 + z2) * amplitude / 2.0f);
  // build relies on the matrix still being the identity here; after a render the placement would
  // be baked into the vertices.
  point.transformCoord(matrix);
  return point;
}

void WavyTube::build(Renderer* tubeRenderer) {
  if (!shapeSet || !xSet || !zSet || !speedSet) {
    fatalError("some params haven't been set");
    return;
  }
  renderer = tubeRenderer;
  mesh = new Mesh;
  mesh->setMaterialCount(1);
  mesh->getMaterial(0).twoSided = false;
  mesh->setColorCount(1)->set(1.0f, 1.0f, 1.0f, 1.0f);
  const int vertexCount = (rings + 1) * sides;
  Vector* vertices = mesh->setVertexCount(vertexCount);
  mesh->setNormalCount(vertexCount);
  Triangle* triangles = mesh->setTriangleCount(rings * sides * 2);
  for (int j = 0; j < rings; ++j) {
    for (int i = 0; i < sides; ++i) {
      const int here = i + j * sides;
      // The remainder closes the circle: with 8 sides, j = 2 and i = 7 give here = 23 and next =
      // 16.
      const int next = (i + 1) % sides + j * sides;
      Triangle* pair = triangles + 2 * here;
      pair[0].setVertices(here, next, next + sides).setNormalsFromVertices().setColors(0, 0, 0).setMaterial(0);
      pair[1].setVertices(next + sides, here + sides, here).setNormalsFromVertices().setColors(0, 0, 0).setMaterial(0);
    }
  }
  for (int j = 0; j <= rings; ++j) {
    // With 200 rings t ends at 200/201, which puts the top circle about 19900 units up.
    const Vector axis = pointAt(static_cast<float>(j) / static_cast<float>(rings + 1));
    const float r = (j == 0 || j == rings) ? 0.0f : radius;
    for (int i = 0; i < sides; ++i) {
      const float angle = kTwoPi * static_cast<float>(i) / static_cast<float>(sides);
      vertices[i + j * sides] = axis + Vector(r * fastSin(angle), 0.0f, r * fastCos(angle));
    }
  }
  // Normals are worked out from the positions, so this follows the loop above and precedes the
  // display.
  mesh->calculateVertexNormals();
  mesh->createMeshDisplay(renderer, false);
}

void WavyTube::render(float time) {
  matrix.setRotationY(time * speed);
  // Wrapping at the tube's length gives the jump: at 100 seconds 25000 units wrap to 5000, so y =
  // -5000.
  matrix.setPosition(0.0f, -positiveModulo(time * kSinkSpeed, length), 0.0f);
  if (mesh.isNull()) return;
  renderer->setObjectTransform(matrix, 0);
  mesh->renderMeshDisplay();
}

namespace {
// The waves' constants: multiples of pi, each shifted by the tube's phase.
constexpr float kWaveX[4] = {15.0796461f, 31.4159279f, 23.8761044f, 33.929203f};
constexpr float kWaveZ[4] = {18.849556f, 21.3628311f, 22.6194668f, 35.1858368f};
}  // namespace

Effect34::Effect34(Renderer* effectRenderer) : Effect(effectRenderer) {}

void Effect34::init() {
  time = 0.0;
  environment = rmTexture.getCubeTexture("spheres");
  tubeTexture = rmTexture.getSphereMapTexture("tronic2");
  tubes.setCount(0);
  for (int i = 0; i < kTubes; ++i) {
    const float phase = 2.0f * static_cast<float>(i) / 20.0f;
    RefPtr<WavyTube> tube(new WavyTube);
    // The bundle narrows from amplitude 1200 for tube 0 to 225 for tube 39.
    tube->setShape(1200.0f - 25.0f * static_cast<float>(i), 30.0f, 20000.0f, 200, 8);
    tube->setWaveX(kWaveX[0] + phase, kWaveX[1] + phase, kWaveX[2] + phase, kWaveX[3] + phase);
    tube->setWaveZ(kWaveZ[0] + phase, kWaveZ[1] + phase, kWaveZ[2] + phase, kWaveZ[3] + phase);
    // Integer division gives three neighbours one speed: tubes 0 to 2 turn at 1/3 radian a second,
    // tubes 3 to 5 at 2/3, and tube 39 at 14/3.
    tube->setSpeed(static_cast<float>(i / 3 + 1) / 3.0f);
    tube->build(renderer);
    tubes.add(tube);
  }
}

void Effect34::update(double dt) { advance(dt); }

void Effect34::render(Renderable*, int passFlags) {
  if (!active || !drawsInMainOrGlowPasses(passFlags)) return;
  // The cube texture brings reflection-vector coordinates: the tubes mirror it.
  renderer->setTexture(0, environment.get());
  const float t = static_cast<float>(time);
  for (int i = 0; i < tubes.getCount(); ++i) tubes[i]->render(t);
  // Bound after the loop, so this effect's tubes are not drawn with it; the factors set next have
  // no effect while blending is off.
  renderer->setTexture(0, tubeTexture.get());
  renderer->setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendOne);
  renderer->setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendOne);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
  renderer->setRenderState(RenderStateId::zFunction, RenderStateValue::compareLessEqual);
  renderer->setDeferredMode(1);
}
