#include "effects/Effect1.h"

#include "effects/BlendedDrawing.h"
#include "effects/FlatQuad.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"
#include "scene/RM_Texture.h"

namespace {
constexpr float kBrightness = 0.08f;
constexpr float kDriftSpeed = 300.0f;
constexpr float kHalfPi = 1.5707964f;
}  // namespace

Effect1::Effect1(Renderer* effectRenderer) : Effect(effectRenderer) {}

void Effect1::init() {
  halfCount = 10;
  spacing = 100.0f;
  textureScale = 0.5f;
  time = 0.0;

  mesh = new Mesh;
  mesh->setMaterialCount(1);
  mesh->setTextureChannelCount(1);
  const float side = static_cast<float>(halfCount) * spacing;
  const float repeats = textureScale * spacing;
  const Color faint(kBrightness, kBrightness, kBrightness, 1.0f);
  for (int q = -halfCount; q < halfCount; ++q) {
    const float depth = static_cast<float>(q) * spacing;
    const Vector corners[4] = {Vector(-side, side, depth), Vector(side, side, depth), Vector(side, -side, depth),
                               Vector(-side, -side, depth)};
    FlatQuad::append(*mesh, corners, faint, {0.0f, 0.0f, repeats, repeats});
  }
  mesh->resetOffsets();
  mesh->createMeshDisplay(renderer, false);
  texture = rmTexture.getTexture("Flare");
  drift.set(0.0f, 0.0f, 0.0f);
  rotation.set(0.0f, 0.0f, 0.0f, 0.0f);
}

void Effect1::update(double dt) {
  if (!advance(dt)) return;
  const float t = static_cast<float>(time);
  rotation.set(fastSin(t), fastCos(10.0f * t / 13.0f), fastSin(10.0f * t / 17.0f),
               positiveModulo(10.0f * t / 23.0f, kTwoPi));
  rotation.normalizeAxis();
  Vector step = rotation.getAxis();
  step.scale(kDriftSpeed * static_cast<float>(dt));
  drift -= step;
}

Matrix Effect1::stackPlacement(int stack) const {
  Matrix placement;
  if (stack == 1) placement.setRotationX(kHalfPi);
  if (stack == 2) placement.setRotationY(kHalfPi);
  const float period = spacing / textureScale;
  placement.setPosition(positiveModulo(drift.x, period), positiveModulo(drift.y, period),
                        positiveModulo(drift.z, period));
  return placement * rotation.toMatrix();
}

void Effect1::render(Renderable*, int passFlags) {
  if (!active || !drawsInMainPasses(passFlags) || mesh.isNull()) return;
  renderer->setTexture(0, texture.get());
  renderer->setTextureState(0, TextureStateId::addressU, TextureStateValue::addressWrap);
  renderer->setTextureState(0, TextureStateId::addressV, TextureStateValue::addressWrap);
  BlendedDrawing additive(renderer, BlendedDrawing::additive);
  for (int stack = 0; stack < kStacks; ++stack) {
    renderer->setObjectTransform(stackPlacement(stack), 0);
    mesh->renderMeshDisplay();
  }
}
