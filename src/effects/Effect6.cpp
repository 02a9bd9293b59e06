/*
 * Draws a mirror floor by rendering the active part a second time through a reflection and then
 * multiplying the floor quad onto the result. `init` derives two opposite planes and the
 * reflection from the same three points. In a main pass the owner sets the clip plane, draws, then
 * calls `renderFloor`, which re-enters the part with the mirrored flag. That nested pass selects
 * the other clip plane and draws no floor.
 */
#include "effects/Effect6.h"

#include "effects/FlatQuad.h"
#include "foundation/Diagnostics.h"
#include "rendering/Renderer.h"
#include "scene/RM_Texture.h"

namespace {

constexpr int kClipPlane0 = 1;

bool isMainPass(int passFlags) {
  // The normal flag is tested as a bit, the second main pass by equality: 1 | 4 counts as a main
  // pass, 16 | 4 does not.
  return (passFlags & PassFlag::normal) != 0 || passFlags == PassFlag::secondMain;
}

void switchClipPlane0(Renderer* renderer, bool on) {
  // Only bit 0 changes, so other clip planes stay as they are: 6 becomes 7 when switched on and 6
  // again when switched off.
  const int planes = renderer->getRenderState(RenderStateId::clipPlanes);
  renderer->setRenderState(RenderStateId::clipPlanes, on ? (planes | kClipPlane0) : (planes & ~kClipPlane0));
}

}  // namespace

Effect6::Effect6(Renderer* effectRenderer) : Effect(effectRenderer) {}

void Effect6::init(Vector p0, Vector p1, Vector p2, Matrix transform) {
  // Reversing the point order flips the plane's normal, so the two planes keep opposite sides.
  upperPlane.setPlaneFromPoints(p2, p1, p0);
  lowerPlane.setPlaneFromPoints(p0, p1, p2);
  floorTransform = transform;
  reflection.setReflection(upperPlane);
  // Must be set before `buildFloor`, which reads it; 2000 gives a quad 4000 units on a side.
  halfSize = 2000.0f;
  buildFloor();
  floorTexture = rmTexture.getTexture("DPT - hochglanzlackweiss1");
}

// One quad in y = 0 spanning +-halfSize, the picture stretched over it once.
void Effect6::buildFloor() {
  floorMesh = new Mesh;
  floorMesh->setMaterialCount(1);
  floorMesh->setTextureChannelCount(1);
  const float h = halfSize;
  const Vector corners[4] = {Vector(-h, 0, h), Vector(h, 0, h), Vector(h, 0, -h), Vector(-h, 0, -h)};
  FlatQuad::append(*floorMesh, corners, Color(0.6f, 0.6f, 1.0f, 1.0f));
  floorMesh->createMeshDisplay(renderer, false);
}

void Effect6::setClipPlane(Renderable*, int passFlags) {
  if (!active) return;
  if (isMainPass(passFlags)) {
    renderer->setClipPlane(0, upperPlane);
    switchClipPlane0(renderer, true);
  }
  if ((passFlags & PassFlag::mirrored) != 0) {
    renderer->setClipPlane(0, lowerPlane);
    switchClipPlane0(renderer, true);
  }
}

// The mirror image has to be in the frame before the floor is multiplied over it. A mirrored pass
// matches neither test, which ends the recursion.
void Effect6::renderFloor(Renderable*, int passFlags) {
  if (!active) return;
  if (isMainPass(passFlags)) renderMirrored();
  if (passFlags == PassFlag::normal || passFlags == PassFlag::glow || passFlags == PassFlag::secondMain) {
    drawFloor(passFlags);
  }
}

// The scene once more through the reflection: every object transform of
// the pass is multiplied by it, and the mirrored winding is culled the
// other way round.
void Effect6::renderMirrored() {
  Renderable* part = Renderable::getActivePart();
  if (part == nullptr) return;
  // Both the global transform and the mirrored flag are saved and put back, or whatever is drawn
  // later would still be reflected. Toggling the flag, not just setting it, keeps it right if the
  // view is already mirrored.
  const Matrix keptGlobal = renderer->getGlobalTransform();
  renderer->setGlobalTransform(reflection);
  const bool wasMirrored = renderer->isMirrored();
  renderer->setMirrored(!wasMirrored);
  renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullClockwise);
  part->render(this, PassFlag::mirrored);
  renderer->setMirrored(wasMirrored);
  renderer->setGlobalTransform(keptGlobal);
}

// frame x (floor picture x vertex colour) where the floor passes the depth
// test; black on the glow pass.
void Effect6::drawFloor(int passFlags) {
  // The clip plane lies in the floor itself, so rounding could cut pieces out of the quad if it
  // stayed on.
  switchClipPlane0(renderer, false);
  renderer->setTexture(0, floorTexture.get());
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendZero);
  // With a white texel, a frame pixel of (0.5, 0.5, 0.5) becomes (0.3, 0.3, 0.5). On the glow pass
  // both factors are zero, so the result is black whatever the texture holds.
  renderer->setRenderState(RenderStateId::destinationBlend, passFlags == PassFlag::glow
                                                                ? RenderStateValue::blendZero
                                                                : RenderStateValue::blendSourceColor);
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::off);
  renderer->setDeferredMode(0);
  renderer->setObjectTransform(floorTransform, 0);
  floorMesh->renderMeshDisplay();
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
  renderer->setDeferredMode(1);
}

void Effect6::render(Renderable*, int) {
  if (!active) return;
  fatalError("Effect6::render - function called but not implemented");
}

void Effect6::update(double dt) { advance(dt); }
