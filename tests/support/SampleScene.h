#pragma once
// The small scene hierarchy that the scene tests and the fuzz seed writer
// both start from: a parent node, a child below it and an instance of the
// child's mesh, each with one triangle. Header-only.
#include "foundation/Vector.h"
#include "scene/Mesh.h"
#include "scene/MeshContainer.h"
#include "scene/OneMesh.h"

// One triangle (offset, 0, 0), (offset + 1, 0, 0), (offset, 1, 0) of one
// material, under `name`.
inline RefPtr<Mesh> triangleMesh(const char* name, float offset) {
  RefPtr<Mesh> mesh(new Mesh);
  mesh->setName(name);
  Vector* v = mesh->setVertexCount(3);
  v[0].set(offset, 0, 0);
  v[1].set(offset + 1, 0, 0);
  v[2].set(offset, 1, 0);
  mesh->setMaterialCount(1);
  mesh->setTriangleCount(1)->setVertices(0, 1, 2).setMaterial(0);
  return mesh;
}

// Adds, in this order: "parent" (mesh "parentMesh") at the root; "child"
// (mesh "childMesh", five units along x) two units up below it; "copy" at
// the root, an instance of "childMesh" once the scene is linked.
inline void addParentChildAndInstance(MeshContainer& scene) {
  RefPtr<OneMesh> parent(new OneMesh(triangleMesh("parentMesh", 0), "parent"));
  parent->setScale(Vector(1, 1, 1));
  RefPtr<OneMesh> child(new OneMesh(triangleMesh("childMesh", 5), "child"));
  child->setScale(Vector(1, 1, 1));
  child->setTranslation(Vector(0, 2, 0));
  RefPtr<OneMesh> instance(new OneMesh(RefPtr<Mesh>(nullptr), "copy"));
  instance->setScale(Vector(1, 1, 1));
  instance->setSource("childMesh");
  scene.addOneMesh(parent, "");
  scene.addOneMesh(child, "parent");
  scene.addOneMesh(instance, "");
}
