/*
 * Builds one mesh of randomly placed boxes at init and draws it once or twice a render. Each box
 * starts as three random signed sizes, which placeBox turns into a centre and half extents for
 * BoxLayout to append. update moves only the clock; the pulse scale is worked out from that time
 * at drawing. Until init has run, render returns early for want of a mesh.
 */
#include "effects/Effect24.h"

#include "effects/BoxLayout.h"
#include "effects/BlendedDrawing.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"
#include "scene/RM_Texture.h"

namespace {
constexpr float kSpread = 30.0f;
constexpr float kSmallestHalf = 3.0f;

// A size from 0.1 to 1.
float drawSize() { return randomFloat() * 0.9f + 0.1f; }

float halfExtent(float coordinate) {
  const float half = absFloat(coordinate) / 100.0f * 10.0f;
  return half < kSmallestHalf ? kSmallestHalf : half;
}
}  // namespace

Effect24::Effect24(Renderer* effectRenderer) : Effect(effectRenderer) {}

void Effect24::init() {
  time = 0.0;
  cloudTexture = rmTexture.getCubeTexture("sv1_spheres");
  pulseTexture = rmTexture.getCubeTexture("spheres");
  buildCloud();
}

// Dividing each value by the product of the other two throws a box with one large value far out:
// 1, 0.1, 0.1 gives centre (3000, 30, 30) and half extents (300, 3, 3). No argument may be zero,
// since each one is a divisor.
void Effect24::placeBox(float a, float b, float c, Vector& centre, Vector& half) {
  centre.set(kSpread * a / absFloat(b * c), kSpread * b / absFloat(a * c), kSpread * c / absFloat(a * b));
  half.set(halfExtent(centre.x), halfExtent(centre.y), halfExtent(centre.z));
}

void Effect24::buildCloud() {
  mesh = new Mesh;
  mesh->setMaterialCount(1);
  mesh->getMaterial(0).twoSided = false;
  mesh->setTextureChannelCount(1);
  mesh->addColors(1, false)->set(1.0f, 1.0f, 1.0f, 1.0f);
  for (int box = 0; box < kBoxes; ++box) {
    float size[3];
    for (float& s : size) s = drawSize();
    for (float& s : size) {
      if (randomInt(2) == 0) s = -s;
    }
    Vector centre, half;
    placeBox(size[0], size[1], size[2], centre, half);
    BoxLayout::append(*mesh, centre, half);
  }
  mesh->resetOffsets();
  mesh->createMeshDisplay(renderer, false);
}

void Effect24::update(double dt) { advance(dt); }

// Only the fraction of the current second counts: at 2.25 s the scale is 1 + 5 * 0.25 = 2.25.
float Effect24::pulseScale() const { return 1.0f + 5.0f * positiveModulo(static_cast<float>(time), 1.0f); }

void Effect24::render(Renderable*, int passFlags) {
  if (!active || !drawsInMainPasses(passFlags) || mesh.isNull()) return;
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  renderer->setObjectTransform(Matrix(), 0);
  renderer->setTexture(0, cloudTexture.get());
  mesh->renderMeshDisplay();
  if (!pulseOn) return;
  renderer->setTexture(0, pulseTexture.get());
  BlendedDrawing additive(renderer, BlendedDrawing::additive);
  renderer->setRenderState(RenderStateId::blendOperation, RenderStateValue::blendAdd);
  Matrix grown;
  grown.scale(pulseScale());
  renderer->setObjectTransform(grown, 0);
  mesh->renderMeshDisplay();
  renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullCounterClockwise);
}
