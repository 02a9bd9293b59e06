// Mesh animation: morphing to interpolated coordinates, and software
// skinning against the bone nodes of a scene.
#include "scene/CoordInterPolator.h"
#include "scene/Mesh.h"
#include "scene/OneMesh.h"

namespace {

// How strongly the bone's surface pulls a point: the sum of the inverse
// distances to its triangles.
float boneWeight(const Vector& p, Mesh& boneMesh, const Matrix& boneWorld) {
  float weight = 0.0f;
  int32_t vertexCount = boneMesh.vertices.getCount();
  for (int32_t t = 0; t < boneMesh.triangles.getCount(); ++t) {
    const Triangle& tri = boneMesh.triangles[t];
    Vector corners[3];
    bool valid = true;
    for (int k = 0; k < 3; ++k) {
      int32_t v = tri.vertex[k];
      if (v < 0 || v >= vertexCount) {
        valid = false;
        break;
      }
      corners[k] = boneMesh.vertices[v];
      // The point p is already in world space, so the corners must be brought there before
      // measuring.
      corners[k].transformCoord(boneWorld);
    }
    if (!valid) continue;
    float d = p.distanceToTriangle(corners[0], corners[1], corners[2]);
    // The floor caps one triangle's pull at about ten million and avoids division by zero on the
    // surface. Distances 2 and 4 together give 0.5 + 0.25 = 0.75.
    weight += 1.0f / (d > 1e-7f ? d : 1e-7f);
  }
  return weight;
}

}  // namespace

void Mesh::morph(CoordInterPolator* interpolator) {
  for (int32_t i = 0; i < vertices.getCount(); ++i) vertices[i] = interpolator->getCoord(i);
  updateDisplay(false, false, false, true);
}

void Mesh::computeSkinWeights() {
  // Without an owner node the request stays pending, so a later call can still do the work.
  if (!skinWeightsPending || ownerNode == nullptr) return;
  // The mesh and bone matrices of this moment become the bind pose that applySkinning measures
  // movement against.
  skinMatrix = ownerNode->getWorldMatrix();
  int32_t boneCount = bones.getCount();
  boneBindMatrices.setCount(boneCount);
  for (int32_t i = 0; i < boneCount; ++i) boneBindMatrices[i] = bones[i]->getWorldMatrix();
  int32_t strongest = boneCount < 4 ? boneCount : 4;
  skinRestPositions.setCount(vertices.getCount());
  // Emptied first because the weights are appended below; entries from an earlier run must not
  // remain.
  skinWeights.clear();
  skinWeights.setCount(vertices.getCount());
  Array<float> weight;
  Array<int32_t> order;
  weight.setCount(boneCount);
  order.setCount(boneCount);
  for (int32_t v = 0; v < vertices.getCount(); ++v) {
    Vector p = vertices[v];
    p.transformCoord(skinMatrix);
    skinRestPositions[v] = p;
    for (int32_t i = 0; i < boneCount; ++i) {
      RefPtr<Mesh>& boneMesh = bones[i]->getMesh();
      // A bone without a mesh has no surface to pull with.
      weight[i] = boneMesh.isNull() ? 0.0f : boneWeight(p, *boneMesh, boneBindMatrices[i]);
      order[i] = i;
    }
    // Sorts by falling weight and moves the bone numbers along: weights 1, 5, 3 become 5, 3, 1
    // with order 1, 2, 0.
    for (int32_t i = 0; i < boneCount; ++i) {
      for (int32_t j = i + 1; j < boneCount; ++j) {
        if (weight[j] <= weight[i]) continue;
        float w = weight[i];
        weight[i] = weight[j];
        weight[j] = w;
        int32_t o = order[i];
        order[i] = order[j];
        order[j] = o;
      }
    }
    // Only the kept bones count towards the total, so their shares add up to 1: weights 6, 3, 1
    // give 0.6, 0.3, 0.1.
    float total = 0.0f;
    for (int32_t i = 0; i < strongest; ++i) total += weight[i];
    for (int32_t i = 0; i < strongest; ++i) {
      // Strongest bones that add up to nothing share the vertex equally.
      float share = total > 0.0f ? weight[i] / total : 1.0f / static_cast<float>(strongest);
      skinWeights[v].weights.add(BoneWeight().set(share, order[i]));
    }
  }
  skinWeightsPending = false;
}

void Mesh::applySkinning() {
  int32_t boneCount = bones.getCount() < boneBindMatrices.getCount() ? bones.getCount() : boneBindMatrices.getCount();
  Array<Matrix> skin;
  skin.setCount(boneCount);
  Matrix inverseSkin = skinMatrix;
  inverseSkin.invert();
  for (int32_t i = 0; i < boneCount; ++i) {
    Matrix inverseBind = boneBindMatrices[i];
    inverseBind.invert();
    // Read from left to right: from the bind-pose world into the bone's space, out to the world by
    // its present matrix, then back into mesh space.
    skin[i] = inverseBind * bones[i]->getWorldMatrix() * inverseSkin;
  }
  int32_t count = vertices.getCount();
  // Without weights and rest positions for each vertex, the mesh and its display stay as they are.
  if (skinWeights.getCount() < count || skinRestPositions.getCount() < count) return;
  for (int32_t v = 0; v < count; ++v) {
    Vector sum(0, 0, 0);
    const VertexWeights& w = skinWeights[v];
    for (int32_t j = 0; j < w.weights.getCount(); ++j) {
      int32_t bone = w.weights[j].bone;
      if (bone < 0 || bone >= boneCount) continue;
      // Starts from the rest position, not the current vertex, so movement doesn't build up from
      // call to call.
      Vector p = skinRestPositions[v];
      p.transformCoord(skin[bone]);
      p.scale(w.weights[j].weight);
      sum += p;
    }
    vertices[v] = sum;
  }
  updateDisplay(false, false, false, true);
}
