/*
 * Darkens the frame with soft round spots by subtracting textured quads from it. setIntensity
 * stores a value, update turns it into a size for each sprite, and render has each group bring its
 * mesh up to date before drawing it. Moved or resized sprites raise their changed flag, which
 * buildMesh gathers into the group's rebuild flag, so vertex data is rewritten only at drawing
 * time. init has to run first, as it makes the group that the other steps work on.
 */
#include "effects/Effect16.h"

#include <cmath>

#include "effects/FlatQuad.h"
#include "effects/FullScreenDrawing.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"

namespace {
constexpr float kOffIntensity = 1e-7f;
}

// size is declared before baseSize and would be initialised first, so it is copied in the body,
// once baseSize has its value.
Sprite::Sprite() : x(randomFloat()), y(randomFloat()), baseSize(randomFloat() * 0.2f - 0.5f) { size = baseSize; }

void Sprite::setPosition(float newX, float newY) {
  x = newX;
  y = newY;
  changed = true;
}

void Sprite::setSize(float newSize) {
  size = newSize;
  changed = true;
}

void Sprite::setColor(const Color& newColor) { color.copyFrom(newColor); }

void Sprite::setSizeOffset(float offset) { setSize(offset + baseSize); }

void SpriteGroup::setSizeOffset(float offset) {
  for (int i = 0; i < sprites.getCount(); ++i) sprites[i].setSizeOffset(offset);
}

// A size of exactly 0 counts as visible. rebuildMesh and rewriteQuads must use the same test, or
// the quads written would not match those in the mesh.
int SpriteGroup::visibleCount() const {
  int visible = 0;
  for (int i = 0; i < sprites.getCount(); ++i) visible += sprites[i].size >= 0.0f ? 1 : 0;
  return visible;
}

// Clears the sprites' flags but keeps rebuild set while there is no mesh, so a change made early
// is not lost. displayedSprites starts at -1, which no count equals, so the first build takes the
// full path.
void SpriteGroup::buildMesh(Renderer* renderer) {
  for (int i = 0; i < sprites.getCount(); ++i) {
    if (!sprites[i].changed) continue;
    sprites[i].changed = false;
    rebuild = true;
  }
  if (!rebuild || mesh.isNull()) return;
  // The same number of quads: same triangles, texture coordinates and
  // buffers; only the corners and colours are written again.
  if (visibleCount() == displayedSprites && mesh->getMeshDisplay() != nullptr) {
    rewriteQuads();
    mesh->updateDisplay(false, true, false, true);
  } else {
    rebuildMesh(renderer);
  }
  rebuild = false;
}

void SpriteGroup::rebuildMesh(Renderer* renderer) {
  // Everything is emptied and the offsets reset together, so that the appended quads number their
  // vertices from 0 again.
  mesh->triangles.setCount(0);
  mesh->getTextureFaceChannel(0)->faces.setCount(0);
  mesh->getTextureCoordChannel(0)->coords.setCount(0);
  mesh->vertices.setCount(0);
  mesh->normals.setCount(0);
  mesh->colors.setCount(0);
  mesh->resetOffsets();
  // Corners and colours are the spots', written by rewriteQuads.
  const Vector unplaced[4];
  for (int i = 0; i < sprites.getCount(); ++i) {
    if (sprites[i].size >= 0.0f) FlatQuad::append(*mesh, unplaced, Color());
  }
  // Needs the quads appended above, since it writes into existing vertices and colours by index.
  rewriteQuads();
  displayedSprites = visibleCount();
  if (mesh->vertices.getCount() > 0) mesh->createMeshDisplay(renderer, true);
}

void SpriteGroup::rewriteQuads() {
  // Counts visible sprites only, so hidden ones leave no gap. If one spot appears as another
  // vanishes, the count is the same and the quads are simply reassigned.
  int quad = 0;
  for (int i = 0; i < sprites.getCount(); ++i) {
    const Sprite& sprite = sprites[i];
    if (sprite.size < 0.0f) continue;
    // Moves the centre from 0..1 to -0.5..0.5: x = 0.75 with size 0.1 spans 0.15 to 0.35.
    const float cx = sprite.x - 0.5f, cy = sprite.y - 0.5f, s = sprite.size;
    Vector* corners = &mesh->vertices[4 * quad];
    corners[0].set(cx - s, cy + s, 0.0f);
    corners[1].set(cx + s, cy + s, 0.0f);
    corners[2].set(cx + s, cy - s, 0.0f);
    corners[3].set(cx - s, cy - s, 0.0f);
    mesh->colors[quad].set(sprite.color.r, sprite.color.g, sprite.color.b, 1.0f);
    ++quad;
  }
}

Effect16::Effect16(Renderer* effectRenderer) : Effect(effectRenderer) {}

// Adds a group on each call, so it is meant to run once. The sprites start with negative sizes and
// stay hidden until update applies an intensity.
void Effect16::init() {
  time = 0.0;
  RefPtr<SpriteGroup> group = createGroup(kTextureSize);
  for (int i = 0; i < kSpriteCount; ++i) group->sprites.add(Sprite());
}

RefPtr<SpriteGroup> Effect16::createGroup(int n) {
  RefPtr<SpriteGroup> group(new SpriteGroup);
  groups.add(group);
  group->texture = renderer->createTexture();
  group->texture->create(n, n, true, defaultTextureFormat);
  RefPtr<Image> top = group->texture->getImage(0);
  if (!top.isNull()) {
    const int half = n / 2;
    uint32_t* pixels = top->getPixels();
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const int dx = j - half, dy = i - half;
        const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy)) / static_cast<float>(half);
        // With n = 256, a pixel 64 from the centre has d = 0.5 and v = 0.25. In the corners d is
        // about 1.41; without the clamp, squaring the negative value would give them about 0.17
        // and the square would show.
        float v = std::max(0.0f, 1.0f - d);
        v *= v;
        pixels[i * top->getWidth() + j] = Color(v, v, v, 1.0f).toARGB();
      }
    }
  }
  // The smaller levels are derived from the top one, so its pixels must be written before this.
  group->texture->generateMipLevelsFromTop();
  group->texture->finalize();
  group->mesh = RefPtr<Mesh>(new Mesh);
  group->mesh->setMaterialCount(1);
  group->mesh->getMaterial(0).twoSided = true;
  group->mesh->setTextureChannelCount(1);
  return group;
}

void Effect16::setIntensity(float value) {
  setActive(value > kOffIntensity);
  intensity = value;
}

void Effect16::update(double dt) {
  if (!advance(dt)) return;
  // Marks every sprite changed, even at a steady intensity, so the next render rewrites the quads.
  for (int i = 0; i < groups.getCount(); ++i) groups[i]->setSizeOffset(intensity);
}

void Effect16::render(Renderable*, int passFlags) {
  if (!active || !drawsInMainPasses(passFlags)) return;
  FullScreenDrawing view(renderer);
  renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendOne);
  renderer->setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendOne);
  // Frame minus spot: 0.8 under a spot value of 0.25 becomes 0.55, and overlapping spots subtract
  // one after another.
  renderer->setRenderState(RenderStateId::blendOperation, RenderStateValue::blendReverseSubtract);
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::off);
  renderer->setDeferredMode(0);
  renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullCounterClockwise);
  for (int i = 0; i < groups.getCount(); ++i) {
    SpriteGroup* group = groups[i].get();
    if (group == nullptr) continue;
    group->buildMesh(renderer);
    // With no visible spot, rebuildMesh makes no new display, and an earlier one may still hold
    // old quads.
    if (group->mesh->vertices.getCount() == 0) continue;
    renderer->setTexture(0, group->texture.get());
    group->mesh->renderMeshDisplay();
  }
  renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullCounterClockwise);
  // Left at reverse subtraction, later blended drawing would darken the frame too.
  renderer->setRenderState(RenderStateId::blendOperation, RenderStateValue::blendAdd);
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
  renderer->setDeferredMode(1);
}
