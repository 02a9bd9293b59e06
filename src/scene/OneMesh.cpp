/*
 * Computes a scene node's world matrix from its animated transform and its chain of parents, runs
 * two optional node callbacks, and stores or restores the node. The transform getters write an
 * interpolator's value into the field before returning it, so the last value read is also what
 * serialize stores. World matrices are not reused: each request recomputes the node and its
 * ancestors.
 */
#include "scene/OneMesh.h"

#include "foundation/Diagnostics.h"
#include "foundation/wFile.h"
#include "scene/PositionInterPolator.h"
#include "scene/RotationInterPolator.h"

namespace {

// Mesh kinds of the stored node record.
constexpr int32_t kNoMesh = 0;
constexpr int32_t kOwnMesh = 1;
constexpr int32_t kInstance = 2;

}  // namespace

OneMesh::OneMesh() : source("noSource"), coordName("noCoord") {}

OneMesh::OneMesh(const RefPtr<Mesh>& nodeMesh, const String& nodeName)
    : mesh(nodeMesh), name(nodeName), source("noSource"), coordName("noCoord") {}

Vector OneMesh::getTranslation() {
  if (translationInterPolator != nullptr) translation = translationInterPolator->getValue(0);
  return translation;
}

Quaternion OneMesh::getRotation() {
  if (rotationInterPolator != nullptr) rotation = rotationInterPolator->getValue(0);
  return rotation;
}

Vector OneMesh::getScale() {
  if (scaleInterPolator != nullptr) {
    // Interpolated scale values arrive in VRML terms.
    Vector v = scaleInterPolator->getValue(0);
    // An interpolated (0.1, 0.2, -0.1) becomes (1, 2, 1); setScale and import store their values
    // unconverted.
    scale.set(10.0f * v.x, 10.0f * v.y, -10.0f * v.z);
  }
  return scale;
}

Quaternion OneMesh::getScaleOrientation() {
  if (scaleOrientationInterPolator != nullptr) scaleOrientation = scaleOrientationInterPolator->getValue(0);
  return scaleOrientation;
}

void OneMesh::updateMatrix() {
  Matrix m = getRotation().toMatrix();
  Vector s = getScale();
  getScaleOrientation();  // evaluated and stored; the composition does not use it
  // Each of the first three rows is one of the node's axes, so scaling the rows applies the scale
  // before the rotation. The translation is set afterwards and stays unscaled.
  for (int c = 0; c < 3; ++c) {
    m.m[0 * 4 + c] *= s.x;
    m.m[1 * 4 + c] *= s.y;
    m.m[2 * 4 + c] *= s.z;
  }
  m.setPosition(getTranslation());
  // The node's own transform applies first, then the parent's, which is computed recursively up to
  // the root.
  if (parent != nullptr) m = m * parent->getWorldMatrix();
  worldMatrix = m;
}

Matrix OneMesh::getWorldMatrix() {
  updateMatrix();
  return worldMatrix;
}

void OneMesh::setPreRenderCallback(NodeRenderCallback fn, int32_t index, void* userData) {
  preRender = fn;
  preRenderIndex = index;
  preRenderData = userData;
}

void OneMesh::setPostRenderCallback(NodeRenderCallback fn, int32_t index, void* userData) {
  postRender = fn;
  postRenderIndex = index;
  postRenderData = userData;
}

bool OneMesh::runPreRender() { return preRender == nullptr || preRender(this, preRenderIndex, preRenderData); }

bool OneMesh::runPostRender() { return postRender == nullptr || postRender(this, postRenderIndex, postRenderData); }

void OneMesh::serialize(wFile& file) {
  name.serialize(file);
  source.serialize(file);
  coordName.serialize(file);
  worldMatrix.serialize(file);
  rotation.serialize(file);
  translation.serialize(file);
  scale.serialize(file);
  scaleOrientation.serialize(file);
  int32_t kind = kNoMesh;
  if (!mesh.isNull()) kind = kOwnMesh;
  // Tested last so that a source wins: a node with both a mesh and a source is stored as an
  // instance, without its geometry.
  if (hasSource()) kind = kInstance;
  file.write(&kind, 4);
  if (kind == kOwnMesh) mesh->serialize(file);
  writeFlag(file, sphere);
  file.write(&radius, 4);
  writeFlag(file, skinned);
  writeFlag(file, bone);
}

void OneMesh::import(wFile& file) {
  name.import(file);
  source.import(file);
  coordName.import(file);
  worldMatrix.import(file);
  rotation.import(file);
  translation.import(file);
  scale.import(file);
  scaleOrientation.import(file);
  int32_t kind = kNoMesh;
  file.read(&kind, 4);
  // Drops the former mesh, so an instance or an empty node ends up with none.
  mesh = nullptr;
  if (kind == kOwnMesh) {
    mesh = new Mesh;
    mesh->import(file);
  } else if (kind != kNoMesh && kind != kInstance && !file.isDamaged()) {
    // Reached only while the file is not yet marked damaged, so an earlier reason is not replaced
    // by this one.
    file.markDamaged(String("an unknown mesh kind ") + String(kind));
  }
  sphere = readFlag(file);
  file.read(&radius, 4);
  skinned = readFlag(file);
  bone = readFlag(file);
}
