/*
 * Poses a mirror frame and an object from the clock, then draws that object once per octant of the
 * frame. update turns time into mirrorFrame and objectPlacement; render sets the shared states and
 * calls drawCopy for copies 0 to 7, whose bits 0, 1 and 2 say whether x, y and z are reflected.
 * drawCopy sets the winding and the clip planes before it draws, so both fit the copy in hand.
 */
#include "effects/Effect12.h"

#include "effects/OnePictureCubeTexture.h"
#include "foundation/MathFunctions.h"
#include "foundation/Quaternion.h"
#include "rendering/Renderer.h"
#include "scene/RM_Object.h"

namespace {

constexpr int kOctantPlanes = 14;  // planes 1 to 3
constexpr float kOverlap = 0.03f;
constexpr int kCopies = 8;

// A write gate put back as it was found when the drawing ends.
class KeptGate {
 public:
  KeptGate(Renderer* gateRenderer, int gateId)
      : renderer(gateRenderer), gate(gateId), wasOpen(gateRenderer->isRenderStateEnabled(gateId)) {}
  ~KeptGate() { renderer->setRenderStateEnabled(gate, wasOpen); }
  KeptGate(const KeptGate&) = delete;
  KeptGate& operator=(const KeptGate&) = delete;

 private:
  Renderer* renderer;
  int gate;
  bool wasOpen;
};

}  // namespace

Effect12::Effect12(Renderer* effectRenderer) : Effect(effectRenderer) {}

void Effect12::init(const String& name) {
  time = 0.0;
  object = rmObject.getObject(name);
  mirrorFrame.setIdentity();
  environment = OnePictureCubeTexture::create(renderer, "TRONIC");
  objectName = name.toLower();
}

void Effect12::update(double dt) {
  if (!advance(dt)) return;
  const float t = static_cast<float>(time);
  Matrix scaled, aboutX, aboutY, aboutZ;
  scaled.scale(2.0f);
  aboutX.setRotationX(-77.0f * t / 155.0f);
  aboutY.setRotationY(-99.0f * t / 155.0f);
  mirrorFrame = scaled * aboutX * aboutY;

  aboutX.setRotationX(-56.0f * t / 155.0f);
  aboutY.setRotationY(-78.0f * t / 155.0f);
  aboutZ.setRotationZ(-91.0f * t / 155.0f);
  objectPlacement = aboutX * aboutY * aboutZ;
  // Each coordinate runs from 0 to 80, since the sine or cosine lies between -1 and 1, so the
  // object's centre stays inside the positive octant, at about (40, 80, 80) for t = 0.
  objectPlacement.setPosition(0.5f * (80.0f + 80.0f * fastSin(t)), 0.5f * (80.0f + 80.0f * fastCos(0.75f * t)),
                              0.5f * (80.0f + 80.0f * fastCos(0.6f * t)));
  if (isLit()) {
    // Multiplied in front, the scale enlarges the object about its own origin and leaves the
    // position just set as it is.
    Matrix threeTimes;
    threeTimes.scaleBasis(3.0f);
    objectPlacement = threeTimes * objectPlacement;
  }
}

void Effect12::render(Renderable*, int passFlags) {
  if (!active || !drawsInPass(passFlags)) return;
  if (object.isNull() || object->getOneMeshCount() == 0) return;
  const bool mirroredAtEntry = renderer->isMirrored();
  KeptGate lightingGate(renderer, RenderStateId::lighting);
  KeptGate cullGate(renderer, RenderStateId::cullMode);
  KeptGate bindingGate(renderer, RenderGate::textureBinding);

  renderer->setRenderState(RenderStateId::clipPlanes,
                           renderer->getRenderState(RenderStateId::clipPlanes) | kOctantPlanes);
  renderer->setRenderState(RenderStateId::lighting, isLit() ? RenderStateValue::on : RenderStateValue::off);
  object->update(time);
  renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullNone);
  renderer->setRenderStateEnabled(RenderStateId::lighting, false);
  if (passFlags == PassFlag::mirrored) renderer->setRenderStateEnabled(RenderStateId::cullMode, false);
  renderer->setTexture(0, environment.get());
  for (int copy = 0; copy < kCopies; ++copy) drawCopy(copy, passFlags, mirroredAtEntry);

  // Copy 7 has three flips and leaves the flag opposite to its entry value.
  renderer->setMirrored(mirroredAtEntry);
  renderer->setRenderState(RenderStateId::clipPlanes,
                           renderer->getRenderState(RenderStateId::clipPlanes) & ~kOctantPlanes);
}

void Effect12::drawCopy(int copy, int passFlags, bool mirroredAtEntry) {
  Matrix flipped = objectPlacement;
  for (int axis = 0; axis < 3; ++axis) {
    if ((copy & (1 << axis)) == 0) continue;
    // Negating one column of all four rows, the position row included, reflects the placed object
    // across that mirror plane; mirrorFrame is applied afterwards, so the planes turn with the
    // frame.
    for (int row = 0; row < 4; ++row) flipped.m[row * 4 + axis] = -flipped.m[row * 4 + axis];
  }
  // An odd number of reflections turns the triangles' winding over, an even number turns it back:
  // copy 3 (x and y) keeps the entry state, copy 7 reverses it.
  const int flips = (copy & 1) + ((copy >> 1) & 1) + ((copy >> 2) & 1);
  renderer->setMirrored(flips % 2 == 1 ? !mirroredAtEntry : mirroredAtEntry);
  setOctantPlanes(copy, passFlags, mirrorFrame * renderer->getGlobalTransform());
  object->render(flipped * mirrorFrame);
}

void Effect12::setOctantPlanes(int copy, int passFlags, const Matrix& frameToWorld) {
  for (int axis = 0; axis < 3; ++axis) {
    float s = (copy & (1 << axis)) != 0 ? -1.0f : 1.0f;
    // The caller's reflection in the global transform turns a plane from
    // three points over; the second negation turns it back.
    if (passFlags == PassFlag::mirrored) s = -s;
    const float o = -kOverlap * s;
    // Three points of the plane across this axis at -0.03 s.
    const Vector points[3][3] = {{Vector(o, 0, 0), Vector(o, 1, 0), Vector(o, 0, s)},
                                 {Vector(0, o, 0), Vector(1, o, 0), Vector(0, o, -s)},
                                 {Vector(0, 0, o), Vector(1, 0, o), Vector(0, s, o)}};
    Vector p[3] = {points[axis][0], points[axis][1], points[axis][2]};
    for (Vector& point : p) point.transformCoord(frameToWorld);
    Quaternion plane;
    // The y row uses -s where the others use s, so that the two edges from the first point have a
    // cross product along +s on all three axes.
    plane.setPlaneFromPoints(p[0], p[1], p[2]);
    renderer->setClipPlane(axis + 1, plane);
  }
}
