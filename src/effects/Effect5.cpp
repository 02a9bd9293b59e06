/*
 * Turns each pixel of a picture into a box inside one shared mesh and spins the whole field.
 * `init` lays out the triangles and ends with `applyImage`, which writes the real heights and
 * colours into the same slots. Slots follow from the pixel number, so the picture must keep the
 * size it had in `init`. `update` changes only the rotation; `render` adds the position and
 * remakes the display once `applyImage` has marked it stale.
 */
#include "effects/Effect5.h"

#include "rendering/Renderer.h"

namespace {

constexpr int kCorners = 8;
constexpr int kTriangles = 12;

// The bottom corners D0..D3 and the top corners U0..U3 of one cell.
void placeCorners(Vector* corners, float x0, float z0, float width, float depth, float height) {
  // Corners run round the cell, and k and 4 + k are the two ends of one vertical edge. The
  // triangle indices in `init` rely on this order.
  const float xs[4] = {x0, x0 + width, x0 + width, x0};
  const float zs[4] = {z0, z0, z0 + depth, z0 + depth};
  for (int k = 0; k < 4; ++k) {
    corners[k].set(xs[k], -height, zs[k]);
    corners[4 + k].set(xs[k], height, zs[k]);
  }
}

}  // namespace

Effect5::Effect5(Renderer* effectRenderer) : Effect(effectRenderer) {}

void Effect5::init(const RefPtr<Image>& picture) {
  transform.setIdentity();
  cellWidth = cellDepth = 11.0f;
  time = 0.0;
  mesh = RefPtr<Mesh>(new Mesh);
  mesh->setMaterialCount(1);
  mesh->getMaterial(0).lit = true;
  mesh->getMaterial(0).twoSided = false;
  image = picture;
  const int w = image->getWidth(), h = image->getHeight();
  const int cells = w * h;
  Triangle* triangles = mesh->addTriangles(kTriangles * cells, false);
  Vector* vertices = mesh->addVertices(kCorners * cells, false);
  mesh->addNormals(kCorners * cells, false);
  Color* colours = mesh->addColors(cells, false);
  for (int i = 0; i < h; ++i) {
    for (int j = 0; j < w; ++j) {
      // Pixel p owns vertices 8p to 8p + 7, triangles 12p to 12p + 11 and colour p. In a picture 4
      // wide, row 1, column 2 gives p = 6, e = 48 and d = 72.
      const int p = i * w + j, e = kCorners * p, d = kTriangles * p;
      // Taking off half the field's size centres it on the origin: a picture 2 wide has its cells
      // start at x = -11 and 0.
      placeCorners(&vertices[e], static_cast<float>(j) * cellWidth - static_cast<float>(w) * cellWidth / 2.0f,
                   static_cast<float>(i) * cellDepth - static_cast<float>(h) * cellDepth / 2.0f, cellWidth, cellDepth,
                   1.0f);
      const int down = e, up = e + 4;
      // Bottom and top are wound in opposite directions so that both face outwards, which
      // single-sided drawing needs.
      triangles[d].setVertices(down, down + 1, down + 2);
      triangles[d + 1].setVertices(down + 2, down + 3, down);
      triangles[d + 2].setVertices(up + 2, up + 1, up);
      triangles[d + 3].setVertices(up, up + 3, up + 2);
      for (int k = 0; k < 4; ++k) {
        // The wrap joins side 3 back to corner 0.
        const int n = (k + 1) % 4;
        triangles[d + 4 + 2 * k].setVertices(up + n, down + n, down + k);
        triangles[d + 5 + 2 * k].setVertices(down + k, up + k, up + n);
      }
      for (int t = d; t < d + kTriangles; ++t) triangles[t].setNormalsFromVertices().setColors(p, p, p).setMaterial(0);
      colours[p].set(0.0f, 0.0f, 0.0f, 1.0f);
    }
  }
  mesh->calculateVertexNormals();
  mesh->createMeshDisplay(renderer, false);
  applyImage();
}

void Effect5::applyImage() {
  const int w = image->getWidth(), h = image->getHeight();
  const uint32_t* pixels = image->getPixels();
  for (int i = 0; i < h; ++i) {
    for (int j = 0; j < w; ++j) {
      const int p = i * w + j;
      const uint32_t pixel = pixels[p];
      // Alpha is the top byte: 255 gives 170, a box 340 tall in all, and 0 gives a flat one.
      const float height = static_cast<float>(pixel >> 24) / kHeightScale;
      placeCorners(&mesh->vertices[kCorners * p],
                   static_cast<float>(j) * cellWidth - static_cast<float>(w) * cellWidth / 2.0f,
                   static_cast<float>(i) * cellDepth - static_cast<float>(h) * cellDepth / 2.0f, cellWidth, cellDepth,
                   height);
      mesh->colors[p].set(static_cast<float>((pixel >> 16) & 255) / 255.0f,
                          static_cast<float>((pixel >> 8) & 255) / 255.0f, static_cast<float>(pixel & 255) / 255.0f,
                          1.0f);
    }
  }
  displayDirty = true;
}

void Effect5::update(double dt) {
  if (!advance(dt)) return;
  const float t = static_cast<float>(time);
  const float angleY = position.z / 200.0f - t * 99.0f / 155.0f / 2.0f;
  const float angleX = position.z / 200.0f - t * 77.0f / 155.0f / 2.0f;
  Matrix aboutX, aboutY;
  aboutX.setRotationX(angleX);
  aboutY.setRotationY(angleY);
  transform = aboutX * aboutY;
  transform.setPosition(0.0f, 0.0f, 0.0f);
}

void Effect5::render(Renderable*, int passFlags) {
  if (!active) return;
  const bool mainPass = drawsInMainPasses(passFlags) || passFlags == PassFlag::mirrored;
  if (!mainPass && passFlags != PassFlag::glow) return;
  // A copy takes the position, so `transform` stays a pure rotation and the offset cannot build up
  // from pass to pass.
  Matrix world = transform;
  world.setPosition(transform.getPosition() + position);
  renderer->setObjectTransform(world, 0);
  if (mainPass && displayDirty) {
    displayDirty = false;
    mesh->createMeshDisplay(renderer, false);
  }
  renderer->setTexture(0, nullptr);
  mesh->renderMeshDisplay();
}
