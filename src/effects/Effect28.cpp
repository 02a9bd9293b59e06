/*
 * Moves textured boxes by a fixed amount per update and sets a box back when another's corners lie
 * inside it. update moves the boxes one after another, and each is tested against all the others
 * straight after its own move, so later boxes meet the new positions of earlier ones. dt goes only
 * to advance, which makes velocity a distance per update.
 */
#include "effects/Effect28.h"

#include "effects/BoxLayout.h"
#include "rendering/Renderer.h"

void MovingBox::build(const String& textureName, const Vector& boxHalfSize, const Matrix& boxPlacement,
                      const Vector& boxVelocity) {
  placement = boxPlacement;
  halfSize = boxHalfSize;
  velocity = boxVelocity;
  acceleration.set(0.0f, 0.0f, 0.0f);
  mesh = new Mesh;
  mesh->setMaterialCount(1);
  Material& material = mesh->getMaterial(0);
  material.twoSided = false;
  material.textureNames.add(textureName);
  mesh->setTextureChannelCount(1);
  mesh->addColors(1, false)->set(0.5f, 0.5f, 0.5f, 1.0f);
  BoxLayout::append(*mesh, Vector(0.0f, 0.0f, 0.0f), halfSize);
  mesh->createMeshDisplay(owner->getRenderer(), false);
}

void MovingBox::setPlacement(const Matrix& m) {
  placement = m;
  inversePlacement = m;
  inversePlacement.invert();
}

void MovingBox::render() {
  owner->getRenderer()->setObjectTransform(placement, 0);
  mesh->renderMeshDisplay();
}

void MovingBox::move() {
  velocity += acceleration;
  placement.setPosition(placement.getPosition() + velocity);
  // collide tests corners in this box's own space, so the inverse must match the new position
  // first.
  inversePlacement = placement;
  inversePlacement.invert();
  for (int i = 0; i < owner->getBoxCount(); ++i) {
    MovingBox& other = owner->getBox(i);
    if (&other != this) collide(other);
  }
}

bool MovingBox::contains(const Vector& p) const {
  return -halfSize.x <= p.x && p.x <= halfSize.x && -halfSize.y <= p.y && p.y <= halfSize.y && -halfSize.z <= p.z &&
         p.z <= halfSize.z;
}

void MovingBox::collide(MovingBox& other) {
  Vector p = placement.getPosition();
  for (int e = 0; e < 8; ++e) {
    // The bits of e choose the signs: e = 5 gives -x, +y, -z.
    Vector corner((e & 1) ? -other.halfSize.x : other.halfSize.x, (e & 2) ? -other.halfSize.y : other.halfSize.y,
                  (e & 4) ? -other.halfSize.z : other.halfSize.z);
    corner.transformCoord(other.placement);
    corner.transformCoord(inversePlacement);
    // Each corner inside takes back one velocity step, and all eight are judged against the
    // placement before any setback. With init's boxes, the second reaches x = 100 in update 400
    // and touches the first at x = 0; bounds are inclusive, so four corners count and it returns
    // to 104.
    if (contains(corner)) p -= velocity;
  }
  placement.setPosition(p);
  inversePlacement = placement;
  inversePlacement.invert();
}

void Effect28::init() {
  time = 0.0;
  boxes.clear();
  const Vector half(100.0f, 100.0f, 100.0f);
  createBox()->build("himmel", half, Matrix(Vector(-500.0f, 0.0f, 0.0f)), Vector(1.0f, 0.0f, 0.0f));
  createBox()->build("himmel", half, Matrix(Vector(500.0f, 0.0f, 0.0f)), Vector(-1.0f, 0.0f, 0.0f));
}

MovingBox* Effect28::createBox() {
  RefPtr<MovingBox> box(new MovingBox(this));
  // The array holds the reference that keeps the box alive once the local one is gone.
  boxes.add(box);
  return box.get();
}

void Effect28::update(double dt) {
  if (!advance(dt)) return;
  for (int i = 0; i < boxes.getCount(); ++i) boxes[i]->move();
}

void Effect28::render(Renderable*, int passFlags) {
  if (!active || !drawsInMainPasses(passFlags)) return;
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  for (int i = 0; i < boxes.getCount(); ++i) boxes[i]->render();
}
