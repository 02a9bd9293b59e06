/*
 * Builds a single mesh of parallel squares in `init` and draws it three times a frame under
 * different transforms. `update` changes no geometry: it derives a rotation from the time and
 * accumulates a drift, which `stackPlacement` combines into the matrix for each draw. Until `init`
 * has run the mesh is null and `render` draws nothing.
 */
#include "effects/Effect1.h"

#include "effects/BlendedDrawing.h"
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
  mesh->addColors(1, false);
  // Half the width of a square is 10 x 100 = 1000 units, and the texture repeats 0.5 x 100 = 50
  // times across the full 2000.
  const float side = static_cast<float>(halfCount) * spacing;
  const float repeats = textureScale * spacing;
  TextureCoordChannel* coords = mesh->getTextureCoordChannel(0);
  TextureFaceChannel* faces = mesh->getTextureFaceChannel(0);
  // Built here rather than by FlatQuad: the twenty squares share one colour.
  for (int q = -halfCount; q < halfCount; ++q) {
    // q runs from -10 to 9, so the depths go from -1000 to 900.
    const float depth = static_cast<float>(q) * spacing;
    mesh->addVertices(4, true);
    mesh->getVertex(0).set(-side, side, depth);
    mesh->getVertex(1).set(side, side, depth);
    mesh->getVertex(2).set(side, -side, depth);
    mesh->getVertex(3).set(-side, -side, depth);
    coords->addCoords(4, true, 2);
    coords->getCoord(0).set(0.0f, 0.0f, 0.0f, 0.0f);
    coords->getCoord(1).set(repeats, 0.0f, 0.0f, 0.0f);
    coords->getCoord(2).set(repeats, repeats, 0.0f, 0.0f);
    coords->getCoord(3).set(0.0f, repeats, 0.0f, 0.0f);
    mesh->addTriangles(2, true);
    faces->addFaces(2, true);
    // Indices 0 to 3 are local to the current square; the offsets shift them to the vertices
    // appended in this turn of the loop.
    mesh->getTriangle(0).setVertices(0, 1, 2).setColors(0, 0, 0).setMaterial(0).addOffsets(*mesh);
    mesh->getTriangle(1).setVertices(2, 3, 0).setColors(0, 0, 0).setMaterial(0).addOffsets(*mesh);
    faces->getFace(0).set(0, 1, 2).addOffset(*mesh, 0);
    faces->getFace(1).set(2, 3, 0).addOffset(*mesh, 0);
  }
  mesh->resetOffsets();
  mesh->getColor(0).set(kBrightness, kBrightness, kBrightness, 1.0f);
  mesh->createMeshDisplay(renderer, false);
  texture = rmTexture.getTexture("Flare");
  drift.set(0.0f, 0.0f, 0.0f);
  rotation.set(0.0f, 0.0f, 0.0f, 0.0f);
}

void Effect1::update(double dt) {
  if (!advance(dt)) return;
  const float t = static_cast<float>(time);
  // These are an axis and an angle in radians, which is why only the axis is normalized below. The
  // different rates keep the tumbling from repeating soon; the angle alone takes about 14.5
  // seconds for a full turn.
  rotation.set(fastSin(t), fastCos(10.0f * t / 13.0f), fastSin(10.0f * t / 17.0f),
               positiveModulo(10.0f * t / 23.0f, kTwoPi));
  rotation.normalizeAxis();
  Vector step = rotation.getAxis();
  step.scale(kDriftSpeed * static_cast<float>(dt));
  // The drift runs against the current axis at 300 units a second, so a frame of 0.02 s moves it
  // by 6.
  drift -= step;
}

Matrix Effect1::stackPlacement(int stack) const {
  Matrix placement;
  if (stack == 1) placement.setRotationX(kHalfPi);
  if (stack == 2) placement.setRotationY(kHalfPi);
  // The period is 100 / 0.5 = 200 units, which is five texture repeats of 40 units and also two
  // spacings between squares.
  const float period = spacing / textureScale;
  placement.setPosition(positiveModulo(drift.x, period), positiveModulo(drift.y, period),
                        positiveModulo(drift.z, period));
  return placement * rotation.toMatrix();
}

void Effect1::render(Renderable*, int passFlags) {
  if (!active || !drawsInMainPasses(passFlags) || mesh.isNull()) return;
  renderer->setTexture(0, texture.get());
  // Coordinates run up to 50, so the texture has to wrap in both directions.
  renderer->setTextureState(0, TextureStateId::addressU, TextureStateValue::addressWrap);
  renderer->setTextureState(0, TextureStateId::addressV, TextureStateValue::addressWrap);
  BlendedDrawing additive(renderer, BlendedDrawing::additive);
  for (int stack = 0; stack < kStacks; ++stack) {
    renderer->setObjectTransform(stackPlacement(stack), 0);
    mesh->renderMeshDisplay();
  }
}
