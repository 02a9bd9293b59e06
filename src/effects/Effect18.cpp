/*
 * Draws a branching bolt as thin tubes whose shape is made anew at random for every drawing. init
 * sets the proportions and an empty mesh; render then calls regenerate, which empties the mesh and
 * grows the trunk from the origin through addBranch. That method walks segment by segment, calls
 * itself for forks, and leaves the geometry to addFirstSegment and addSegment. All branches append
 * to the one mesh and find their earlier rings by absolute vertex index.
 */
#include "effects/Effect18.h"

#include "effects/BlendedDrawing.h"
#include <cmath>

#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"

namespace {
const Vector kUp(0.0f, 1.0f, 0.0f);
const Vector kUpWhereParallel(0.0f, 0.0f, 1.0f);
// A cosine: directions within about 0.8 degrees of vertical, up or down, use the other up vector,
// since a look-at frame is undefined when the two are parallel.
constexpr float kParallel = 0.9999f;
constexpr float kTooShort = 1e-7f;

// A random angle from -limit to +limit.
float randomAngle(float limit) { return (2.0f * randomFloat() - 1.0f) * limit; }
}  // namespace

Effect18::Effect18(Renderer* effectRenderer) : Effect(effectRenderer) {}

void Effect18::init() {
  time = 0.0;
  sides = 3;
  segmentLength = 40.0f;
  segmentCount = 20;
  startWidth = 2.0f / 3.0f;
  // Limits in radians, one per axis: 0.4 is about 23 degrees and 0.25 about 14.
  jitter.set(0.4f, 0.4f, 0.4f);
  fork.set(0.25f, 0.25f, 0.25f);
  mesh = RefPtr<Mesh>(new Mesh);
  mesh->setMaterialCount(1);
  mesh->getMaterial(0).twoSided = false;
  mesh->getMaterial(0).unbindTexture = true;
  mesh->setColorCount(1)->set(0.0f, 0.5f, 1.0f, 1.0f);
}

Matrix Effect18::segmentFrame(const Vector& a, const Vector& b, const Vector& heading) {
  Vector along = b - a;
  // A random length can come out at or near 0, leaving no direction to normalise, so the branch's
  // heading stands in.
  if (along.length() < kTooShort) along = heading;
  along.normalize();
  const Vector& up = std::fabs(along.dot(kUp)) > kParallel ? kUpWhereParallel : kUp;
  Matrix frame;
  frame.setLookAt(Vector(0.0f, 0.0f, 0.0f), along, up);
  frame.setPosition(0.0f, 0.0f, 0.0f);
  return frame;
}

Vector Effect18::turnedAtRandom(const Vector& direction, const Vector& limit) {
  Matrix turn;
  Vector turned = direction;
  turn.setRotationX(randomAngle(limit.x));
  turned.transformNormal(turn);
  turn.setRotationY(randomAngle(limit.y));
  turned.transformNormal(turn);
  turn.setRotationZ(randomAngle(limit.z));
  turned.transformNormal(turn);
  return turned;
}

void Effect18::regenerate() {
  // Emptied without giving the storage back: the next bolt is about as big.
  mesh->vertices.setCount(0);
  mesh->normals.setCount(0);
  mesh->triangles.setCount(0);
  mesh->resetOffsets();
  // Separate statements fix the order of the random draws, which constructor arguments would not.
  const float z = randomFloat() - 0.5f;
  const float y = randomFloat() - 0.5f;
  const float x = randomFloat() - 0.5f;
  addBranch(Vector(0.0f, 0.0f, 0.0f), Vector(x, y, z), startWidth, 1.0f);
}

// Each segment is turned away from the branch's own direction, not from the segment before, so the
// path jitters without curling. w0 is the width where the branch starts, and s scales both length
// and width: 1 for the trunk, 0.5 for its forks.
void Effect18::addBranch(const Vector& start, Vector direction, float w0, float s) {
  if (w0 < kNarrowest) return;
  direction.normalize();
  Vector cur = start;
  int lastRing = -1;
  for (int i = 0; i < segmentCount; ++i) {
    const float len = randomFloat() * segmentLength * s;
    Vector d = turnedAtRandom(direction, jitter);
    d.scale(len);
    const Vector next = cur + d;
    // Tapers linearly: the trunk starts at 0.667, has 0.333 at i = 10 and 0.033 at i = 19. A fork
    // leaving at 0.333 begins at 0.333 * 0.5 = 0.167.
    const float w = w0 * s * (1.0f - static_cast<float>(i) / static_cast<float>(segmentCount));
    lastRing = (i == 0) ? addFirstSegment(cur, next, w, direction) : addSegment(lastRing, cur, next, w, direction);
    int forks = 0;
    // Forks carry s = 0.5 and fail the 0.9 test, so only the trunk forks and the recursion ends
    // after one level.
    if (randomInt(7) == 0 && s >= 0.9f) forks = randomInt(4);
    d.normalize();
    // Forks append vertices between two trunk segments. lastRing still holds, as it is an index
    // and nothing before it moves.
    for (int f = 0; f < forks; ++f) addBranch(next, turnedAtRandom(d, fork), w, s / 2.0f);
    cur = next;
  }
}

// width is the ring's radius. With three sides the corners lie at 0, 120 and 240 degrees in the
// frame's x-y plane, across the segment.
void Effect18::writeRing(int first, const Vector& at, const Matrix& frame, float width) {
  for (int k = 0; k < sides; ++k) {
    const float a = kTwoPi * static_cast<float>(k) / static_cast<float>(sides);
    Vector corner(width * fastSin(a), width * fastCos(a), 0.0f);
    corner.transformNormal(frame);
    mesh->vertices[first + k] = corner + at;
  }
}

int Effect18::addFirstSegment(const Vector& cur, const Vector& next, float width, const Vector& heading) {
  const Matrix frame = segmentFrame(cur, next, heading);
  mesh->addVertices(2 * sides, true);
  const int first = mesh->vertexOffset;
  writeRing(first, cur, frame, width);
  writeRing(first + sides, next, frame, width);
  mesh->addTriangles(2 * sides, true);
  for (int k = 0; k < sides; ++k) {
    // Wraps the last side round to corner 0, which closes the tube.
    const int k1 = (k + 1) % sides;
    mesh->getTriangle(2 * k).setVertices(k, k + sides, k1 + sides);
    mesh->getTriangle(2 * k + 1).setVertices(k1 + sides, k1, k);
  }
  for (int t = 0; t < 2 * sides; ++t) {
    // The corners above are numbered from this segment's first vertex; addOffsets turns them into
    // mesh indices, so it must come after setVertices.
    mesh->getTriangle(t).setNormalsFromVertices().setColors(0, 0, 0).setMaterial(0).addOffsets(*mesh);
  }
  return first + sides;
}

int Effect18::addSegment(int lastRing, const Vector& cur, const Vector& next, float width, const Vector& heading) {
  const Matrix frame = segmentFrame(cur, next, heading);
  // Turns and narrows the previous segment's end ring to suit this one. Sharing it keeps the tube
  // closed at the bend and costs only one new ring.
  writeRing(lastRing, cur, frame, width);
  mesh->addVertices(sides, true);
  const int first = mesh->vertexOffset;
  writeRing(first, next, frame, width);
  mesh->addTriangles(2 * sides, true);
  // Negative: with lastRing 3 and first 6 it is -3, and adding the offset 6 leads back to vertex
  // 3. Forks added in between only make it more negative.
  const int previous = lastRing - first;  // the last ring, counted from the new vertices
  for (int k = 0; k < sides; ++k) {
    const int k1 = (k + 1) % sides;
    // Same winding as in addFirstSegment; the material is one-sided, so a reversed triangle would
    // face inward.
    mesh->getTriangle(2 * k).setVertices(previous + k, k, k1);
    mesh->getTriangle(2 * k + 1).setVertices(k1, previous + k1, previous + k);
  }
  for (int t = 0; t < 2 * sides; ++t) {
    mesh->getTriangle(t).setNormalsFromVertices().setColors(0, 0, 0).setMaterial(0).addOffsets(*mesh);
  }
  return first;
}

void Effect18::render(Renderable*, int passFlags) {
  if (!active || !drawsInMainPasses(passFlags)) return;
  BlendedDrawing additive(renderer, BlendedDrawing::additive);
  renderer->setRenderState(RenderStateId::blendOperation, RenderStateValue::blendAdd);
  // Has to precede createMeshDisplay. Two passes in one frame therefore show two different bolts.
  regenerate();
  renderer->setObjectTransform(objectMatrix, 0);
  // The mesh changed completely: a new display at every drawing.
  mesh->createMeshDisplay(renderer, false);
  mesh->renderMeshDisplay();
}
