/*
 * Holds a node's mesh, local transform, parent link and optional interpolators. The plain setters
 * only store; the work happens on reading: getWorldMatrix evaluates the linked transform
 * interpolators, composes the local matrix and multiplies in the parent's world matrix, computed
 * the same way. Reading therefore changes the node, which is why these getters are not const.
 * Parent, interpolators and callback data are plain pointers that the node never deletes.
 */
#pragma once
// OneMesh: a mesh placed in a scene with a VRML-style transform (scale along
// the node's axes, rotation, translation) and an optional parent. Animated
// fields are read through their interpolators when asked for.
#include "foundation/Matrix.h"
#include "foundation/Quaternion.h"
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "scene/Mesh.h"

class PositionInterPolator;
class RotationInterPolator;
class CoordInterPolator;
class OneMesh;

using NodeRenderCallback = bool (*)(OneMesh* node, int32_t index, void* userData);

class OneMesh : public Object {
 public:
  OneMesh();
  OneMesh(const RefPtr<Mesh>& nodeMesh, const String& nodeName);

  void serialize(wFile& file) override;
  void import(wFile& file) override;

  void setMesh(const RefPtr<Mesh>& m) { mesh = m; }
  void setName(const String& s) { name = s; }
  void setSource(const String& s) { source = s; }
  void setCoordName(const String& s) { coordName = s; }
  // Replaced at the next updateMatrix or getWorldMatrix, also when a child asks for its own
  // matrix.
  void setWorldMatrix(const Matrix& m) { worldMatrix = m; }
  void setTranslation(const Vector& v) { translation = v; }
  void setRotation(const Quaternion& q) { rotation = q; }
  void setScale(const Vector& v) { scale = v; }
  void setScaleOrientation(const Quaternion& q) { scaleOrientation = q; }
  void setSphere(bool s) { sphere = s; }
  void setRadius(float r) { radius = r; }
  void setBone(bool b) { bone = b; }
  void setSkinned(bool s) { skinned = s; }
  // The chain of parents must end in a null parent, since getWorldMatrix follows it to the top.
  void setParent(OneMesh* p) { parent = p; }

  void setTranslationInterPolator(PositionInterPolator* p) { translationInterPolator = p; }
  void setRotationInterPolator(RotationInterPolator* p) { rotationInterPolator = p; }
  void setScaleInterPolator(PositionInterPolator* p) { scaleInterPolator = p; }
  void setScaleOrientationInterPolator(RotationInterPolator* p) { scaleOrientationInterPolator = p; }
  // Only kept here for others to fetch; no method of the node evaluates it.
  void setCoordInterPolator(CoordInterPolator* p) { coordInterPolator = p; }
  PositionInterPolator* getTranslationInterPolator() const { return translationInterPolator; }
  RotationInterPolator* getRotationInterPolator() const { return rotationInterPolator; }
  PositionInterPolator* getScaleInterPolator() const { return scaleInterPolator; }
  RotationInterPolator* getScaleOrientationInterPolator() const { return scaleOrientationInterPolator; }
  CoordInterPolator* getCoordInterPolator() const { return coordInterPolator; }

  // Returns the node's own reference, so assigning through it replaces the mesh.
  RefPtr<Mesh>& getMesh() { return mesh; }
  String& getName() { return name; }
  String& getSource() { return source; }
  String& getCoordName() { return coordName; }
  bool isSphere() const { return sphere; }
  float getRadius() const { return radius; }
  bool isSkinned() const { return skinned; }
  bool isBone() const { return bone; }
  // Compares with the marker both constructors store, so an empty source counts as having one.
  bool hasSource() const { return source != "noSource"; }
  OneMesh* getParent() const { return parent; }

  Vector getTranslation();
  Quaternion getRotation();
  Vector getScale();
  Quaternion getScaleOrientation();

  void updateMatrix();
  Matrix getWorldMatrix();

  void setPreRenderCallback(NodeRenderCallback fn, int32_t index, void* userData);
  void setPostRenderCallback(NodeRenderCallback fn, int32_t index, void* userData);
  // False only when a callback is set and returns false; the same holds for runPostRender.
  bool runPreRender();
  bool runPostRender();

 private:
  RefPtr<Mesh> mesh;
  String name;
  String source;
  String coordName;
  // The result of the last updateMatrix, or what import or setWorldMatrix stored; serialize writes
  // it without recomputing.
  Matrix worldMatrix;
  Quaternion rotation{1, 0, 0, 0};
  Vector translation{0, 0, 0};
  // Zero collapses the node to its translation until a scale is set, imported or interpolated.
  Vector scale{0, 0, 0};
  Quaternion scaleOrientation{1, 0, 0, 0};
  PositionInterPolator* translationInterPolator = nullptr;
  RotationInterPolator* rotationInterPolator = nullptr;
  PositionInterPolator* scaleInterPolator = nullptr;
  RotationInterPolator* scaleOrientationInterPolator = nullptr;
  CoordInterPolator* coordInterPolator = nullptr;
  OneMesh* parent = nullptr;
  bool sphere = false;
  float radius = 0.0f;
  bool skinned = false;
  bool bone = false;
  NodeRenderCallback preRender = nullptr;
  int32_t preRenderIndex = 0;
  void* preRenderData = nullptr;
  NodeRenderCallback postRender = nullptr;
  int32_t postRenderIndex = 0;
  void* postRenderData = nullptr;
};
