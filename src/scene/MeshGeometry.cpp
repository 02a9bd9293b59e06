// Mesh geometry: face and vertex normals, bounds under a transform and the
// winged-edge neighbour words that the stencil shadows walk.
#include "foundation/Diagnostics.h"
#include "scene/Mesh.h"

namespace {

constexpr int32_t kEdgeShift = 27;
// The low 27 bits, 134217727: the largest triangle number a neighbour word can hold.
constexpr int32_t kTriangleMask = (1 << kEdgeShift) - 1;

Vector cornerDifference(const Vector& from, const Vector& to) {
  return Vector(to.x - from.x, to.y - from.y, to.z - from.z);
}

// The number of the edge of `corners` that joins a and b, or -1.
int32_t edgeJoining(const int32_t (&corners)[3], int32_t a, int32_t b) {
  // Direction doesn't matter, since two triangles may run along a shared edge in opposite ways.
  // For corners 4, 7, 9 and the pair 9, 7 the result is 1; edge 2 wraps round to corner 0.
  for (int32_t e = 0; e < 3; ++e) {
    int32_t c0 = corners[e], c1 = corners[(e + 1) % 3];
    if ((c0 == a && c1 == b) || (c0 == b && c1 == a)) return e;
  }
  return -1;
}

// Counts corner matches, so a triangle with both ends of the edge gives 2. A triangle that repeats
// one end, such as 7, 7, 3 for the edge 7-9, also gives 2 although it lacks the edge.
int32_t matchesOf(const int32_t (&corners)[3], int32_t a, int32_t b) {
  int32_t m = 0;
  for (int32_t c : corners) m += (c == a) + (c == b);
  return m;
}

}  // namespace

void Mesh::calculateFaceNormals() {
  // Code that moves vertices must set the flag again, or the old normals stay.
  if (!faceNormalsDirty) return;
  int32_t vertexCount = vertices.getCount();
  for (int32_t t = 0; t < triangles.getCount(); ++t) {
    Triangle& tri = triangles[t];
    bool valid = true;
    for (int32_t v : tri.vertex) valid = valid && v >= 0 && v < vertexCount;
    if (!valid) {
      // A triangle with an index out of range gets a fixed upward normal, so later sums still have
      // a value to use.
      tri.faceNormal.set(0, 1, 0);
      continue;
    }
    const Vector& p0 = vertices[tri.vertex[0]];
    Vector normal;
    // The direction depends on the corner order: swapping two corners flips the normal.
    normal.cross(cornerDifference(p0, vertices[tri.vertex[1]]), cornerDifference(p0, vertices[tri.vertex[2]]));
    normal.normalize();
    tri.faceNormal = normal;
  }
  faceNormalsDirty = false;
}

void Mesh::calculateVertexNormals() {
  // The face normals must be current before they are summed below.
  calculateFaceNormals();
  int32_t slots = normals.getCount();
  Array<Vector> sums;
  Array<int32_t> counts;
  sums.setCount(slots);
  counts.setCount(slots);
  for (int32_t s = 0; s < slots; ++s) {
    sums[s].set(0, 0, 0);
    counts[s] = 0;
  }
  for (int32_t t = 0; t < triangles.getCount(); ++t) {
    const Triangle& tri = triangles[t];
    for (int32_t s : tri.normal) {
      if (s < 0 || s >= slots) continue;
      sums[s] += tri.faceNormal;
      counts[s] += 1;
    }
  }
  for (int32_t s = 0; s < slots; ++s) {
    // A slot that no triangle uses keeps its old normal, and the division by zero is avoided.
    if (counts[s] == 0) continue;
    Vector mean = sums[s];
    mean.scale(1.0f / static_cast<float>(counts[s]));
    normals[s] = mean;
  }
}

void Mesh::generateBoundingBox(const Matrix& m) {
  int32_t vertexCount = vertices.getCount();
  // Marks vertices that a triangle refers to, so stray ones don't affect the bounds.
  Array<bool> used;
  used.setCount(vertexCount);
  for (int32_t v = 0; v < vertexCount; ++v) used[v] = false;
  for (int32_t t = 0; t < triangles.getCount(); ++t) {
    for (int32_t v : triangles[t].vertex) {
      if (v < 0 || v >= vertexCount) {
        trace("Mesh::generateBoundingBox - probably wrong trianguliert");
        continue;
      }
      used[v] = true;
    }
  }
  Vector centre(0, 0, 0);
  int32_t usedCount = 0;
  for (int32_t v = 0; v < vertexCount; ++v) {
    if (!used[v]) continue;
    Vector p = vertices[v];
    p.transformCoord(m);
    centre += p;
    ++usedCount;
  }
  if (usedCount > 0) centre.scale(1.0f / static_cast<float>(usedCount));
  // The limits are relative to the centre until they are stored. With no used vertex they keep
  // these start values and the radius stays 0.
  Vector lo(100000, 100000, 100000), hi(-100000, -100000, -100000);
  float radius = 0.0f;
  for (int32_t v = 0; v < vertexCount; ++v) {
    if (!used[v]) continue;
    Vector r = vertices[v];
    r.transformCoord(m);
    r -= centre;
    if (lo.x > r.x) lo.x = r.x;
    if (lo.y > r.y) lo.y = r.y;
    if (lo.z > r.z) lo.z = r.z;
    if (hi.x < r.x) hi.x = r.x;
    if (hi.y < r.y) hi.y = r.y;
    if (hi.z < r.z) hi.z = r.z;
    float length = r.length();
    if (length > radius) radius = length;
  }
  bounds.centre = centre;
  bounds.radius = radius;
  bounds.min = lo + centre;
  bounds.max = hi + centre;
}

// Compares each edge with all triangles, so the cost grows with the square of their number; the
// dirty flag keeps this from being repeated.
void Mesh::generateWingedEdgeArray() {
  if (!shadowDataDirty) return;
  int32_t n = triangles.getCount();
  trace(String("ShadowMeshGeneration for Mesh:[") + quotedInput(name) + "] start : triangleCount[" + String(n) + "]");
  int32_t open = 0, crowded = 0;
  Array<int32_t> list;
  for (int32_t f = 0; f < n; ++f) {
    for (int32_t e = 0; e < 3; ++e) {
      int32_t a = triangles[f].vertex[e];
      int32_t b = triangles[f].vertex[(e + 1) % 3];
      list.setCount(0);
      // Packs edge and triangle into one word: edge 2 of triangle 5 is (2 << 27) + 5 = 268435461.
      list.add((e << kEdgeShift) + f);
      for (int32_t l = 0; l < n; ++l) {
        if (l == f || matchesOf(triangles[l].vertex, a, b) <= 1) continue;
        int32_t shared = edgeJoining(triangles[l].vertex, a, b);
        if (shared < 0) {
          trace("Mesh::generateWingedEdgeArray - bugs");
          shared = 0;
        }
        list.add((shared << kEdgeShift) + l);
      }
      if (list.getCount() == 2) {
        // With exactly two owners, each side gets the other's word; the same pair is written again
        // when the loop reaches the other triangle.
        int32_t x = list[0], y = list[1];
        triangles[x & kTriangleMask].neighbour[x >> kEdgeShift] = y;
        triangles[y & kTriangleMask].neighbour[y >> kEdgeShift] = x;
      } else if (list.getCount() > 2) {
        // No single neighbour can be chosen, so the words stay unchanged. Each owner counts, so
        // three triangles on one edge add 3.
        ++crowded;
      } else {
        triangles[f].neighbour[e] = kOpenEdge;
        ++open;
      }
    }
  }
  if (open > 0) trace(String("Mesh::generateWingedEdgeArray - unconnected edges:(") + String(open) + ")");
  if (crowded > 0) trace(String("Mesh::generateWingedEdgeArray - several connected edges:(") + String(crowded) + ")");
  shadowDataDirty = false;
  trace(String("ShadowMeshGeneration for Mesh:[") + quotedInput(name) + "] end");
}

// Both steps return at once when their own flag is clear, so repeated calls cost little.
void Mesh::prepareShadowData() {
  calculateFaceNormals();
  generateWingedEdgeArray();
}
