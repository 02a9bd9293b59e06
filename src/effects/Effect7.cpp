/*
 * Launches picture cards and steers them towards the camera in fixed time steps. `update` turns
 * elapsed time into whole steps, and each `step` may launch a card through `spawn` before it
 * steers, moves and ages all live ones. `render` only reads the result, drawing one shared quad
 * once per card with that card's texture and placement.
 */
#include "effects/Effect7.h"

#include "effects/FlatQuad.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"
#include "scene/RM_Texture.h"

namespace {
Vector times(const Vector& v, float s) { return Vector(v.x * s, v.y * s, v.z * s); }
}  // namespace

void Effect7::init() {
  time = 0.0;
  stepClock.reset();
  halfWidth = 100.0f;
  halfHeight = 60.0f;
  speed = 3.0f;
  steering = 0.03f;
  stepCount = 0;

  mesh = new Mesh;
  mesh->setMaterialCount(1);
  mesh->getMaterial(0).twoSided = true;
  mesh->setTextureChannelCount(1);
  const Vector corners[4] = {Vector(-halfWidth, halfHeight, 0.0f), Vector(halfWidth, halfHeight, 0.0f),
                             Vector(halfWidth, -halfHeight, 0.0f), Vector(-halfWidth, -halfHeight, 0.0f)};
  FlatQuad::append(*mesh, corners, Color(0.5f, 0.5f, 0.5f, 1.0f));
  // The card faces the viewer: one normal (0, 0, -1) per corner.
  Vector* normals = mesh->addNormals(4, true);
  for (int i = 0; i < 4; ++i) normals[i].set(0.0f, 0.0f, -1.0f);
  for (int t = 0; t < 2; ++t) mesh->getTriangle(t).setNormalsFromVertices();
  mesh->createMeshDisplay(renderer, false);

  // Clearing first keeps a repeated `init` from listing the pictures twice.
  pictures.clear();
  for (const char* name : {"aTeam", "tolBrek", "knight"}) pictures.add(rmTexture.getTexture(name));
}

// The direction is taken by value, so normalising it leaves the caller's vector alone.
void Effect7::spawn(const Vector& position, Vector direction, const RefPtr<Texture>& picture) {
  int slot = 0;
  while (slot < sprites.getCount() && !sprites[slot].isNull()) ++slot;
  if (slot == sprites.getCount()) sprites.add(RefPtr<PictureSprite>());
  direction.normalize();
  RefPtr<PictureSprite> sprite(new PictureSprite);
  sprite->position = position;
  sprite->direction = direction;
  sprite->picture = picture;
  sprites[slot] = sprite;
}

void Effect7::step() {
  // The mask replaces a modulo only while `kLaunchEvery` is a power of two. Launches fall on steps
  // 0, 128, 256 and so on, the first at once.
  if ((stepCount & (kLaunchEvery - 1)) == 0) {
    spawn(Vector(0.0f, 100.0f, 0.0f), Vector(0.0f, 0.0f, -1.0f), pictures[randomInt(pictures.getCount())]);
  }
  const Vector camera = renderer->getCameraMatrix().getPosition();
  for (int i = 0; i < sprites.getCount(); ++i) {
    PictureSprite* sprite = sprites[i].get();
    if (sprite == nullptr) continue;
    Vector toCamera = camera - sprite->position;
    toCamera.normalize();
    // Closes 3% of the gap to the camera direction. A heading of (0, 0, -1) with the camera
    // towards +x becomes (0.03, 0, -0.97), whose length of about 0.97 makes that step 2.91 units
    // instead of 3.
    sprite->direction += times(toCamera - sprite->direction, steering);
    sprite->position += times(sprite->direction, speed);
    // Placed after the move, so the matrix matches the new position and heading.
    sprite->placement.setLookAt(sprite->position, sprite->position - sprite->direction, Vector(0.0f, 1.0f, 0.0f));
    // Clearing the slot may free the card, so `sprite` must not be used after this. A card
    // launched on step 0 goes on step 300, and the launch on step 384 reuses its slot.
    if (++sprite->age > kLifeSteps) sprites[i] = RefPtr<PictureSprite>();
  }
  ++stepCount;
}

void Effect7::update(double dt) {
  if (!advance(dt)) return;
  // Can be zero on a short frame or several on a long one, so flight does not depend on the frame
  // rate.
  const int steps = stepClock.stepsOfLength(time, kStepLength);
  for (int i = 0; i < steps; ++i) step();
}

void Effect7::render(Renderable*, int passFlags) {
  if (!active || !drawsInMainGlowAndMirroredPasses(passFlags)) return;
  // Added onto the frame, drawn at once; the cards still write depth.
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendOne);
  renderer->setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendOne);
  renderer->setDeferredMode(0);
  for (int i = 0; i < sprites.getCount(); ++i) {
    PictureSprite* sprite = sprites[i].get();
    if (sprite == nullptr) continue;
    renderer->setTexture(0, sprite->picture.get());
    renderer->setObjectTransform(sprite->placement, 0);
    mesh->renderMeshDisplay();
  }
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
  renderer->setDeferredMode(1);
}
