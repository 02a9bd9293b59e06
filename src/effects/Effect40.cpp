/*
 * Grows a flat four-cornered tube along a winding path and carries an arrowhead at its tip. The
 * path is extended point by point on demand and kept, while the tube's rings are recomputed from
 * it whenever the length changes. rebuild writes the mesh in memory, marks it dirty and stores the
 * tip's frame as the head's transform; the upload to the display waits until a lit pass draws the
 * tube. Triangles and texture coordinates are rewritten only when the number of sections changes.
 */
#include "effects/Effect40.h"

#include "effects/PathFrame.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"
#include "scene/RM_Texture.h"

namespace {
constexpr float kPi = 3.14159265f;
// How many further path steps a ring may look ahead for a point distinct
// from its own.
constexpr int kDistinctTries = 4;

// Five outline points on each of two caps make 10 vertices; two caps of 3 triangles and four sides
// of 2 make 14; 10 cap coordinates and four per side make 26.
constexpr int kHeadVertices = 10;
constexpr int kHeadTriangles = 14;
constexpr int kHeadCoords = 26;
}  // namespace

Effect40::Effect40(Renderer* effectRenderer) : Effect(effectRenderer) {}

void Effect40::prepareMesh(Mesh& mesh) {
  mesh.setMaterialCount(1);
  Material& material = mesh.getMaterial(0);
  material.lit = true;
  material.twoSided = true;
  mesh.setTextureChannelCount(1);
  mesh.setColorCount(1)->set(1.0f, 1.0f, 1.0f, 1.0f);
}

void Effect40::init(float variation) {
  time = 0.0;
  length = 0.0f;
  stepSize = 1.0f;
  tubeRadius = 15.0f;
  cornerAngle = 1.36135685f;
  textureRings = 5.0f;
  headBackOffset = 20.0f;
  headBackDepth = 10.0f;
  headLength = 170.0f;
  pathPoints.setCount(0);
  heading.set(0.0f, 0.0f, -1.0f);
  stride = 4.0f;
  rates.set(0.13f / stepSize, 0.12f / stepSize, 0.11f / stepSize);
  innerRates.set(0.33f / stepSize, 0.32f / stepSize, 0.31f / stepSize);
  amplitudes.set(8.0f, 8.0f, 8.0f);
  phase = variation * 6.0f * kPi + variation;

  tubeMesh = new Mesh;
  prepareMesh(*tubeMesh);
  headMesh = new Mesh;
  prepareMesh(*headMesh);
  texture = rmTexture.getTexture("TRONIC");
  buildHead();
  rebuild();
}

// Returns the path at p, which must not be negative. For p = 2.25 and a step of 1, points 0 to 3
// must exist, and the result lies a quarter of the way from point 2 to point 3. Stored points are
// never recomputed, and heading holds the direction for the next one, so points can only be
// appended in order.
Vector Effect40::pathPoint(float p) {
  const float q = p / stepSize;
  const int i = static_cast<int>(q);
  const float f = q - static_cast<float>(i);
  const float phaseSquared = phase * phase;
  while (pathPoints.getCount() < i + 2) {
    const int c = pathPoints.getCount();
    if (c == 0) {
      pathPoints.add(Vector(0.0f, 0.0f, 0.0f));
      continue;
    }
    Vector step = heading;
    step.scale(stride);
    pathPoints.add(pathPoints[c - 1] + step);
    const float s = static_cast<float>(c) * stepSize;
    // This heading applies to the next point, not the one just added. The first section therefore
    // follows the starting heading set in init, 4 units along negative z.
    heading.set(amplitudes.x * fastSin(fastCos(innerRates.x * s + phaseSquared) + rates.x * s + phase),
                amplitudes.y * fastCos(fastSin(innerRates.y * s + phaseSquared) + rates.y * s + phase),
                amplitudes.z * fastCos(fastCos(innerRates.z * s + phaseSquared) + rates.z * s + phase));
  }
  Vector along = pathPoints[i + 1] - pathPoints[i];
  along.scale(f);
  Vector point = pathPoints[i] + along;
  // The height factor, between 0.7 and 1.3 depending on the phase, is applied to the result only;
  // the stored points stay unscaled.
  point.y *= 1.0f + 0.3f * fastSin(phase);
  return point;
}

// With a step of 1 and a length of 2.5 the tip ring is 3: the rings lie at 0, 1, 2 and 2.5, and
// the tip looks towards 3.5.
float Effect40::ringPosition(int j, int tipRing) const {
  if (j < tipRing) return static_cast<float>(j) * stepSize;
  if (j == tipRing) return length;
  return length + stepSize;  // what the tip looks at
}

// Sizes the arrays and writes the triangles and texture coordinates, but no positions or normals;
// rebuild must fill every ring afterwards.
void Effect40::writeTopology(int sections) {
  const int rings = sections + 1;
  Mesh& mesh = *tubeMesh;
  mesh.vertices.setCount(kCorners * rings);
  mesh.normals.setCount(kCorners * rings);
  mesh.triangles.setCount(2 * kCorners * sections);
  TextureCoordChannel& coords = *mesh.getTextureCoordChannel(0);
  TextureFaceChannel& faces = *mesh.getTextureFaceChannel(0);
  coords.components = 2;
  coords.coords.setCount(2 * kCorners * rings);
  faces.faces.setCount(2 * kCorners * sections);
  for (int j = 0; j < rings; ++j) {
    const float v = static_cast<float>(j) / textureRings;
    for (int k = 0; k < kCorners; ++k) {
      // Each vertex has two coordinates, u = 0 and u = 1, because it ends one side and begins the
      // next. Each side so spans the full texture width, and v repeats once every textureRings
      // rings.
      coords.coords[2 * (k + kCorners * j)].set(0.0f, v, 0.0f, 0.0f);
      coords.coords[2 * (k + kCorners * j) + 1].set(1.0f, v, 0.0f, 0.0f);
    }
  }
  for (int j = 0; j < sections; ++j) {
    for (int k = 0; k < kCorners; ++k) {
      const int a = k + kCorners * j;
      const int b = (k + 1) % kCorners + kCorners * j;
      const int c = b + kCorners;
      const int d = a + kCorners;
      const int t = 2 * a;
      mesh.triangles[t].setVertices(a, b, c).setNormalsFromVertices().setColors(0, 0, 0).setMaterial(0);
      mesh.triangles[t + 1].setVertices(c, d, a).setNormalsFromVertices().setColors(0, 0, 0).setMaterial(0);
      const int here = 2 * a;
      const int next = 2 * (a + kCorners);
      faces.faces[t].set(here, here + 1, next + 1);
      faces.faces[t + 1].set(next + 1, next, here);
    }
  }
  topologySections = sections;
}

void Effect40::writeRing(int j, const Matrix& frame, const Vector& centre) {
  for (int k = 0; k < kCorners; ++k) {
    // The angle is about 78 degrees, so with radius 15 the corners are (-14.67, 3.12), (14.67,
    // 3.12), (14.67, -3.12) and (-14.67, -3.12): a flat ribbon, listed in order around its edge.
    float angle = (k % 2 == 0) ? -cornerAngle : cornerAngle;
    if (k >= 2) angle += kPi;
    Vector corner(tubeRadius * fastSin(angle), tubeRadius * fastCos(angle), 0.0f);
    corner.transformCoord(frame);
    tubeMesh->vertices[kCorners * j + k] = corner;
    tubeMesh->normals[kCorners * j + k] = (corner - centre).getNormalized();
  }
}

void Effect40::rebuild() {
  const int tip = static_cast<int>(length / stepSize) + 1;
  if (topologySections != tip) writeTopology(tip);
  for (int j = 0; j <= tip; ++j) {
    const Vector centre = pathPoint(ringPosition(j, tip));
    float ahead = ringPosition(j + 1, tip);
    Vector target = pathPoint(ahead);
    // At a whole length such as 2 the rings lie at 0, 1, 2 and 2, so ring 2 would look at its own
    // place and have no direction. One try moves its target on to 3.
    for (int tries = 0; (target - centre).length() <= PathFrame::kSamePoint && tries < kDistinctTries; ++tries) {
      ahead += stepSize;
      target = pathPoint(ahead);
    }
    const Matrix frame = PathFrame::lookingAt(centre, target);
    writeRing(j, frame, centre);
    if (j == tip) headMatrix = frame;
  }
  tubeDirty = true;
}

void Effect40::setLength(float steps) {
  length = steps;
  rebuild();
}

// Uses the tube's radius and corner angle, so the notch edge at z = 0 has the same corners as the
// tube's last ring. The sizes must be set before this runs; afterwards only headMatrix moves the
// head.
void Effect40::buildHead() {
  Mesh& mesh = *headMesh;
  const Vector a(tubeRadius * fastSin(-cornerAngle), tubeRadius * fastCos(-cornerAngle), 0.0f);
  const Vector b(tubeRadius * fastSin(kPi - cornerAngle), tubeRadius * fastCos(kPi - cornerAngle), 0.0f);
  mesh.setVertexCount(kHeadVertices);
  mesh.setNormalCount(kHeadVertices);
  mesh.setTriangleCount(kHeadTriangles);
  TextureCoord* coords = mesh.getTextureCoordChannel(0)->setCoordCount(kHeadCoords, 2);
  TextureFace* faces = mesh.getTextureFaceChannel(0)->setFaceCount(kHeadTriangles);
  const float notch = b.x / (b.x + headBackOffset);
  for (int s = 0; s < 2; ++s) {
    const float y = s == 0 ? a.y : b.y;
    const int v = 5 * s;
    mesh.vertices[v + 0].set(a.x - headBackOffset, y, -headBackDepth);
    mesh.vertices[v + 1].set(0.0f, y, headLength);
    mesh.vertices[v + 2].set(b.x + headBackOffset, y, -headBackDepth);
    mesh.vertices[v + 3].set(b.x, y, 0.0f);
    mesh.vertices[v + 4].set(a.x, y, 0.0f);
    const int caps[3][3] = {{v, v + 1, v + 4}, {v + 1, v + 3, v + 4}, {v + 1, v + 2, v + 3}};
    for (int c = 0; c < 3; ++c) {
      mesh.triangles[3 * s + c].setVertices(caps[c][0], caps[c][1], caps[c][2]);
      faces[3 * s + c].set(caps[c][0], caps[c][1], caps[c][2]);
    }
    coords[v + 0].set(0.0f, 0.0f, 0.0f, 0.0f);
    coords[v + 1].set(0.5f, 1.0f, 0.0f, 0.0f);
    coords[v + 2].set(1.0f, 0.0f, 0.0f, 0.0f);
    coords[v + 3].set(0.5f + notch, 0.0f, 0.0f, 0.0f);
    coords[v + 4].set(0.5f - notch, 0.0f, 0.0f, 0.0f);
  }
  // The four outer edges of the arrowhead; the notch (3 to 4) stays open.
  for (int k = 0; k < 4; ++k) {
    // The sides run 4 to 0, 0 to 1, 1 to 2 and 2 to 3 on the first cap; adding 5 gives the
    // matching vertex on the second.
    const int from = k == 0 ? 4 : k - 1;
    const int to = k;
    const int c = 10 + 4 * k;
    mesh.triangles[6 + 2 * k].setVertices(from, to, to + 5);
    mesh.triangles[7 + 2 * k].setVertices(to + 5, from + 5, from);
    faces[6 + 2 * k].set(c, c + 1, c + 2);
    faces[7 + 2 * k].set(c + 2, c + 3, c);
    coords[c + 0].set(0.0f, 0.0f, 0.0f, 0.0f);
    coords[c + 1].set(1.0f, 0.0f, 0.0f, 0.0f);
    coords[c + 2].set(1.0f, 1.0f, 0.0f, 0.0f);
    coords[c + 3].set(0.0f, 1.0f, 0.0f, 0.0f);
  }
  for (int t = 0; t < kHeadTriangles; ++t) mesh.triangles[t].setNormalsFromVertices().setColors(0, 0, 0).setMaterial(0);
  mesh.calculateVertexNormals();
  // The notch corners get fixed normals, set after the calculation so that it does not replace
  // them.
  mesh.normals[3].set(0.0f, -1.0f, 0.0f);
  mesh.normals[4].set(0.0f, -1.0f, 0.0f);
  mesh.normals[8].set(0.0f, 1.0f, 0.0f);
  mesh.normals[9].set(0.0f, 1.0f, 0.0f);
  mesh.createMeshDisplay(renderer, false);
}

void Effect40::update(double dt) {
  if (!advance(dt)) return;
  length += kGrowthRate * static_cast<float>(dt);
  // A restart drops the length but keeps the path points, so the tube grows again along the same
  // path.
  if (time >= kRestartTime) {
    time = 0.0;
    length = 0.0f;
  }
  rebuild();
}

void Effect40::refreshTubeDisplay() {
  // A changed section count means different array sizes, so the display is created anew; otherwise
  // the existing one is updated in place.
  if (displaySections != topologySections || tubeMesh->getMeshDisplay() == nullptr) {
    tubeMesh->createMeshDisplay(renderer, true);
    displaySections = topologySections;
  } else {
    tubeMesh->updateDisplay(true, false, false, true);
  }
}

void Effect40::drawTube(bool refresh) {
  renderer->setObjectTransform(Matrix(), 0);
  renderer->setTexture(0, texture.get());
  renderer->setTextureState(0, TextureStateId::addressU, TextureStateValue::addressWrap);
  renderer->setTextureState(0, TextureStateId::addressV, TextureStateValue::addressWrap);
  // Without refresh, the display from the last lit pass is drawn even if the tube is dirty; it is
  // built here only if there is none yet.
  if ((refresh && tubeDirty) || tubeMesh->getMeshDisplay() == nullptr) {
    tubeDirty = false;
    refreshTubeDisplay();
  }
  tubeMesh->renderMeshDisplay();
}

void Effect40::render(Renderable*, int passFlags) {
  if (!active || tubeMesh.isNull()) return;
  const bool lit = passFlags == PassFlag::normal || passFlags == PassFlag::mirrored ||
                   passFlags == PassFlag::secondMain;
  // The flags are compared whole, so a pass combining the glow bit with others draws nothing.
  if (!lit && passFlags != PassFlag::glow) return;
  if (lit) {
    renderer->setRenderState(RenderStateId::lighting, RenderStateValue::on);
    drawTube(true);
  } else {
    // The tube glows unlit: lighting locked off so its material cannot
    // switch it on.
    renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
    renderer->setRenderStateEnabled(RenderStateId::lighting, false);
    drawTube(false);
    renderer->setRenderStateEnabled(RenderStateId::lighting, true);
    renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  }
  // The tube's vertices already include their place on the path and are drawn with the identity;
  // the head is modelled around its own origin and needs the tip's frame.
  renderer->setObjectTransform(headMatrix, 0);
  headMesh->renderMeshDisplay();
}
