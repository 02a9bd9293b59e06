/*
 * Shaping is split between update and drawing: update() derives the tumble, the wobble factors and
 * the pulse from the time and sets ringsDirty, and the next environment pass rebuilds the rings
 * and refreshes the display. The textured passes draw whatever shape that display last received.
 * init() fixes the ring and side counts before buildTopology(), whose index lists stay valid
 * because later reshaping moves vertices and never changes their number.
 */
#include "effects/Effect30.h"

#include "effects/OnePictureCubeTexture.h"
#include "effects/PathFrame.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"
#include "scene/RM_Texture.h"

namespace {
constexpr float kPi = 3.14159265f;
}  // namespace

Effect30::Effect30(Renderer* effectRenderer) : Effect(effectRenderer) {}

void Effect30::init() {
  time = 0.0;
  objectMatrix.setIdentity();
  rings = kRings;
  sides = kSides;
  tubeRadiusMin = tubeRadiusMax = 60.0f;
  loopRadius = 150.0f;
  heightWaves = 2;
  heightAmplitude = 288.0f;
  loopWaves = 3;
  loopAmplitude = 312.0f;
  tubeWaves = 14;
  pulseHeight = 50.0f;
  ridges = 4;
  ridgeHeight = 10.0f;
  vRepeat = 20.0f;
  uRepeat = 2.0f;
  tubeFactor = loopFactor = heightFactor = 1.0f;
  pulse = 0.0f;
  buildTopology();
  texture = rmTexture.getTexture("TUNNEL");
  environment = OnePictureCubeTexture::create(renderer, "TRONIC");
  buildRings();
  mesh->createMeshDisplay(renderer, true);
}

void Effect30::buildTopology() {
  mesh = new Mesh;
  mesh->setMaterialCount(1);
  mesh->getMaterial(0).lit = true;
  mesh->getMaterial(0).twoSided = true;
  mesh->setTextureChannelCount(1);
  mesh->setColorCount(1)->set(1.0f, 1.0f, 1.0f, 1.0f);
  mesh->setVertexCount(rings * sides);
  mesh->setNormalCount(rings * sides);
  Triangle* triangles = mesh->setTriangleCount(rings * sides * 2);
  TextureFace* faces = mesh->getTextureFaceChannel(0)->setFaceCount(rings * sides * 2);
  TextureCoord* coords = mesh->getTextureCoordChannel(0)->setCoordCount((rings + 1) * (sides + 1), 2);
  // The ring after the last is ring 0 (the tube is closed); the texture
  // gives the seam a row of its own.
  auto vertex = [this](int r, int k) { return k % sides + (r % rings) * sides; };
  auto coord = [this](int r, int k) { return r * (sides + 1) + k; };
  for (int r = 0; r < rings; ++r) {
    for (int k = 0; k < sides; ++k) {
      // Two triangles per wall cell. The last cell, r = 99 and k = 9, fills triangle 1998 with
      // vertices 999, 990, 0, wrapping both ways, while its texture corners 1098, 1099, 1110 run
      // on into the extra row and column.
      const int t = 2 * (r * sides + k);
      triangles[t].setVertices(vertex(r, k), vertex(r, k + 1), vertex(r + 1, k + 1));
      triangles[t + 1].setVertices(vertex(r + 1, k + 1), vertex(r + 1, k), vertex(r, k));
      faces[t].set(coord(r, k), coord(r, k + 1), coord(r + 1, k + 1));
      faces[t + 1].set(coord(r + 1, k + 1), coord(r + 1, k), coord(r, k));
      for (int h = 0; h < 2; ++h) triangles[t + h].setNormalsFromVertices().setColors(0, 0, 0).setMaterial(0);
    }
  }
  for (int r = 0; r <= rings; ++r) {
    for (int k = 0; k <= sides; ++k) {
      // The texture repeats twice around the tube and 20 times along it. Whole repeats make the
      // seams match, and coordinates above 1 rely on the wrap addressing set before each draw.
      coords[coord(r, k)].set(static_cast<float>(k) / static_cast<float>(sides) * uRepeat,
                              static_cast<float>(r) / static_cast<float>(rings) * vRepeat, 0.0f, 0.0f);
    }
  }
}

Vector Effect30::pathPoint(float u) const {
  // One turn of a covers all rings, and whole wave counts bring the path back to its start. At u =
  // 25 with both factors 1, a is a quarter turn and rho = 150 - 312 = -162; a negative rho puts
  // the point on the opposite side of the axis, here at about (-162, 0, 0).
  const float a = 2.0f * kPi * u / static_cast<float>(rings);
  const float rho = loopRadius + loopAmplitude * loopFactor * fastSin(static_cast<float>(loopWaves) * a);
  return Vector(fastSin(a) * rho, heightAmplitude * heightFactor * fastSin(static_cast<float>(heightWaves) * a),
                fastCos(a) * rho);
}

void Effect30::buildRings() {
  const float meanRadius = (tubeRadiusMax + tubeRadiusMin) / 2.0f;
  const float swing = (tubeRadiusMax - tubeRadiusMin) / 2.0f * tubeFactor;
  for (int r = 0; r < rings; ++r) {
    const Vector centre = pathPoint(static_cast<float>(r));
    // Each ring is aimed at the next; ring 99 looks at pathPoint(100), which is ring 0's centre
    // again, so the tube closes without a kink from a missing neighbour.
    const Matrix frame = PathFrame::lookingAt(centre, pathPoint(static_cast<float>(r + 1)));
    const float along = fastSin(static_cast<float>(tubeWaves * r) / static_cast<float>(rings) * kTwoPi) * swing;
    for (int k = 0; k < sides; ++k) {
      // Odd vertices of odd rings rise. Both counts are even, so the alternation also holds across
      // the seams.
      const float bump = (k % 2 == 1 && r % 2 == 1) ? pulse : 0.0f;
      const float around = static_cast<float>(k) / static_cast<float>(sides) * kTwoPi;
      // With both tube radii at 60 the mean is 60 and the swing 0, so the wall stays between 50
      // and 70 units, plus the bump.
      const float radius = along + meanRadius + bump + fastSin(static_cast<float>(ridges) * around) * ridgeHeight;
      Vector point(radius * fastSin(around), radius * fastCos(around), 0.0f);
      point.transformCoord(frame);
      mesh->vertices[k + r * sides] = point;
    }
  }
  mesh->faceNormalsDirty = true;  // the rings moved
  mesh->calculateVertexNormals();
  ringsDirty = true;
}

void Effect30::update(double dt) {
  if (!advance(dt)) return;
  const float t = static_cast<float>(time);
  Matrix x, y, z;
  // About -0.45 radians per second, a full turn in roughly 13.9 seconds; y and z take about 9.8
  // and 7.9.
  x.setRotationX(-70.0f * t / 155.0f);
  y.setRotationY(-99.0f * t / 155.0f);
  z.setRotationZ(-123.0f * t / 155.0f);
  objectMatrix.setIdentity();
  objectMatrix.multiply(x);
  objectMatrix.multiply(y);
  objectMatrix.multiply(z);
  objectMatrix.setPosition(0.0f, 0.0f, 0.0f);
  const float third = kTwoPi / 3.0f;
  // Dividing by 3.45 and taking a third of a turn gives a period of 3 * 3.45 = 10.35 seconds; the
  // loop and height factors repeat after 7.02 and 13.68. A negative factor turns its waves over.
  tubeFactor = fastSin(t / 3.45f * third);
  loopFactor = fastSin(t / 2.34f * third);
  heightFactor = fastSin(t / 4.56f * third);
  pulse = 0.0f;
  const float p = positiveModulo(t, 2.0f);
  // Half a sine, zero at both ends, so the bump starts and stops without a jump: t = 5.5 gives p =
  // 1.5 and the full 50, t = 4.3 gives p = 0.3 and none.
  if (p > 1.0f) pulse = pulseHeight * fastSin((p - 1.0f) * kPi);
  ringsDirty = true;
}

void Effect30::drawEnvironment() {
  renderer->setObjectTransform(objectMatrix, 0);
  renderer->setTexture(0, environment.get());
  renderer->setTextureState(0, TextureStateId::addressU, TextureStateValue::addressWrap);
  renderer->setTextureState(0, TextureStateId::addressV, TextureStateValue::addressWrap);
  // Shaped once per update: the shape depends only on the last update's
  // factors, so further drawings in the same frame reuse it.
  if (ringsDirty) {
    buildRings();
    // Cleared after buildRings(), which sets the flag itself; the other order would rebuild at
    // every drawing.
    ringsDirty = false;
    mesh->updateDisplay(true, false, false, true);
  }
  mesh->renderMeshDisplay();
}

void Effect30::drawTextured() {
  renderer->setObjectTransform(objectMatrix, 0);
  renderer->setTexture(0, texture.get());
  renderer->setTextureState(0, TextureStateId::addressU, TextureStateValue::addressWrap);
  renderer->setTextureState(0, TextureStateId::addressV, TextureStateValue::addressWrap);
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::on);
  // Closing the gate holds lighting on while the mesh draws; it must open again before lighting
  // can be switched off.
  renderer->setRenderStateEnabled(RenderStateId::lighting, false);
  mesh->renderMeshDisplay();
  renderer->setRenderStateEnabled(RenderStateId::lighting, true);
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
}

void Effect30::render(Renderable*, int passFlags) {
  if (!active || mesh.isNull()) return;
  // The flags are compared as whole values, so a combination of passes draws nothing.
  if (passFlags == PassFlag::normal || passFlags == PassFlag::mirrored) {
    drawEnvironment();
  } else if (passFlags == PassFlag::glow || passFlags == PassFlag::secondMain) {
    drawTextured();
  }
}
