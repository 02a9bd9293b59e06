/*
 * Edits boxes in one mesh at once but leaves the display to render. addBox and setBox each raise a
 * flag, and render answers each flag once, however many boxes changed since the last draw. init
 * has to come first, since it makes the mesh they write to.
 */
#include "effects/Effect35.h"

#include "effects/BoxLayout.h"
#include "rendering/Renderer.h"
#include "scene/RM_Texture.h"

Effect35::Effect35(Renderer* effectRenderer) : Effect(effectRenderer) {}

void Effect35::init(const char* textureName) {
  time = 0.0;
  texture = rmTexture.getTexture(textureName);
  rebuildDisplay = false;
  positionsChanged = false;
  mesh = RefPtr<Mesh>(new Mesh);
  mesh->setMaterialCount(1);
  Material& material = mesh->getMaterial(0);
  material.textureNames.add(textureName);
  material.twoSided = false;
  mesh->setTextureChannelCount(1);
  mesh->addColors(1, false)->set(kGrey, kGrey, kGrey, 1.0f);
}

// Counted from the vertices, 8 to a box, so 24 give 3.
int Effect35::getBoxCount() const {
  return mesh.isNull() ? 0 : mesh->vertices.getCount() / BoxLayout::kCorners;
}

void Effect35::addBox(const Vector& centre, float halfSize) {
  BoxLayout::append(*mesh, centre, Vector(halfSize, halfSize, halfSize));
  rebuildDisplay = true;
}

void Effect35::setBox(int index, const Vector& centre, float halfSize) {
  // Box 3 starts at vertex 24; the call rewrites its eight corners in place.
  BoxLayout::writeCorners(&mesh->vertices[index * BoxLayout::kCorners], centre,
                          Vector(halfSize, halfSize, halfSize));
  positionsChanged = true;
}

void Effect35::render(Renderable*, int passFlags) {
  if (!active || !drawsInMainOrGlowPasses(passFlags)) return;
  // Nothing to draw before the first box.
  if (mesh.isNull() || mesh->vertices.getCount() == 0) return;
  renderer->setTexture(0, texture.get());
  renderer->setObjectTransform(objectMatrix, 0);
  // Rebuilding comes first because a box may be added and moved before a display exists to update.
  if (rebuildDisplay) {
    mesh->createMeshDisplay(renderer, true);
    rebuildDisplay = false;
  }
  if (positionsChanged) {
    mesh->updateDisplay(false, false, false, true);
    positionsChanged = false;
  }
  mesh->renderMeshDisplay();
}
