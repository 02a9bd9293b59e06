/*
 * Scatters boxes over one field of tunnel segments and makes the tunnel endless by drawing three
 * copies of that field end to end. create has to run first, because the other methods use the
 * effects without a check. update advances the time, and render derives the scroll from that time
 * alone, so no position is accumulated from frame to frame.
 */
#include "parts/demo/Tronic3Scene.h"

#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"

namespace {
// Shifts the copies so that at every scroll position they cover z = -300, the depth of the
// farthest camera, up to 2900.
constexpr float kCameraBack = 300.0f;
constexpr float kLightningSpread = 100.0f;
}  // namespace

Tronic3Scene::Tronic3Scene(PartSTDFunctions* parentPart) : DemoScene(parentPart) {}

// a slides the box along the edge and b places it within its segment. For a = 0.5, side 1 and
// length 400 the point is (0.25, 0.25), scaled to (100, 100). Cubing b crowds boxes at the start
// of a segment: b = 0.5 gives 0.125, or 50 units.
Vector Tronic3Scene::boxPosition(float a, float b, int side, int segment, float length) {
  // One edge of the diamond with corners (+-0.5, 0) and (0, +-0.5).
  const float half = a / 2.0f;
  const float xs[4] = {half - 0.5f, half, half - 0.5f, 0.5f - half};
  const float ys[4] = {half, 0.5f - half, -half, -half};
  const float x = xs[side & 3], y = ys[side & 3];
  const float depth = static_cast<float>(segment) + b * b * b;
  return Vector(x * length, y * length, depth * length);
}

Vector Tronic3Scene::cameraEye(int index) {
  static const Vector eyes[kCameraPositions] = {Vector(0, -100, -300), Vector(-100, 0, -150), Vector(0, 100, -200),
                                                Vector(0, 100, -150)};
  return eyes[index];
}

void Tronic3Scene::create() {
  time = 0.0;
  Renderer* renderer = getRenderer();
  lightning = RefPtr<Effect18>(new Effect18(renderer));
  lightning->init();
  lightning->setActive(true);
  sphereBox = RefPtr<Effect33>(new Effect33(renderer));
  sphereBox->init();
  sphereBox->setActive(true);
  boxes = RefPtr<Effect35>(new Effect35(renderer));
  boxes->init("tronic3");
  boxes->setActive(true);
  segmentCount = 4;
  segmentLength = 400.0f;
  for (int i = 0; i < kBoxes; ++i) {
    // Separate statements fix the order of the random draws; as call arguments their order would
    // be unspecified.
    const float a = randomFloat();
    const float b = randomFloat();
    const int side = randomInt(4);
    const int segment = randomInt(segmentCount);
    boxes->addBox(boxPosition(a, b, side, segment, segmentLength), kBoxHalfSize);
  }
  camera.setIndex(0);
}

void Tronic3Scene::load() {
  update(0.0);
  // Drawn directly, since render reaches it only while kSphereBoxNote is on.
  sphereBox->render(nullptr, PassFlag::normal);
  render(nullptr, PassFlag::normal);
}

// Falls by one field length, 4 * 400 = 1600, in 7 seconds and then wraps. At time 1.75 the modulo
// of -0.25 is 0.75, so the offset is 1200 - 300 = 900. The jump at the wrap equals one field, so
// the copies line up again.
float Tronic3Scene::scrollOffset() const {
  const float field = static_cast<float>(segmentCount) * segmentLength;
  return positiveModulo(-static_cast<float>(time) / 7.0f, 1.0f) * field - kCameraBack;
}

void Tronic3Scene::render(Renderable* requester, int passFlags) {
  Renderer* renderer = getRenderer();
  renderer->disableLights();
  camera.follow(isNoteOn(NoteStepper::kCameraNote) != 0);
  if (isMainPass(passFlags)) lookAtCentre(cameraEye(camera.getIndex()));
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullCounterClockwise);
  renderer->setRenderState(RenderStateId::zFunction, RenderStateValue::compareLessEqual);
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  renderer->clear(7, Color(0, 0, 0, 1), 0, 1.0f);

  // Three copies of the field end to end, the whole moving towards -z.
  const float field = static_cast<float>(segmentCount) * segmentLength;
  const float offset = scrollOffset();
  for (int k = -1; k <= 1; ++k) {
    boxes->setTransform(Matrix(Vector(0, 0, offset + static_cast<float>(k) * field)));
    boxes->render(requester, passFlags);
  }
  if (isMainPass(passFlags) && isNoteOn(kSphereBoxNote) != 0) sphereBox->render(requester, passFlags);
  if (isNoteOn(kLightningNote) != 0) {
    const float z = randomFloat() * kLightningSpread - kLightningSpread / 2;
    const float y = randomFloat() * kLightningSpread - kLightningSpread / 2;
    const float x = randomFloat() * kLightningSpread - kLightningSpread / 2;
    lightning->setTransform(Matrix(Vector(x, y, z)));
    lightning->render(requester, passFlags);
  }
}

void Tronic3Scene::update(double dt) {
  time += dt;
  lightning->update(dt);
  sphereBox->update(dt);
  boxes->update(dt);
}
