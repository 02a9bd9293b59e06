/*
 * Fills, empties, stores and reads back the arrays of an indexed triangle mesh. Builders size or
 * grow the arrays through two templates; the append offsets, shared with the get methods, let them
 * number each new piece from 0. Storing and reading go through the same fields in the same order.
 * After a read the indices are checked against the arrays they point into, and a record that fails
 * leaves an empty mesh and a damaged file behind.
 */
#include "scene/Mesh.h"

#include "foundation/Diagnostics.h"
#include "foundation/wFile.h"
#include "scene/MeshDisplay.h"

namespace {

// The count is taken before the growth, so a builder's index 0 lands on the first new element:
// with 10 vertices, n = 4 and mark set, the offset becomes 10 and getVertex(0) is element 10.
// Without mark the offset stays, so a further append extends the same piece.
template <class T>
T* appendElements(Array<T>& array, int32_t& offset, int32_t n, bool mark) {
  if (mark) offset = array.getCount();
  return array.grow(n);
}

// The append offset is not touched here: after an earlier marked append, the get methods still add
// it until resetOffsets runs.
template <class T>
T* replaceElements(Array<T>& array, int32_t n) {
  array.clear();
  array.setCount(n);
  return array.at(0);
}

// The unsigned casts let one comparison catch both ends: -1 becomes 4294967295 and fails against
// any count. A count of 0 refuses every index.
bool inRange(const int32_t (&indices)[3], int32_t count) {
  auto limit = static_cast<uint32_t>(count);
  return static_cast<uint32_t>(indices[0]) < limit && static_cast<uint32_t>(indices[1]) < limit &&
         static_cast<uint32_t>(indices[2]) < limit;
}

void writeInt(wFile& file, int32_t v) { file.write(&v, 4); }

// Reads a channel count; a count the display could never show is damage.
int32_t readChannelCount(wFile& file) {
  int32_t n = 0;
  file.read(&n, 4);
  // Zero makes the caller's loop add no channels, so a failed read cannot size anything.
  if (file.isDamaged()) return 0;
  if (n < 0 || n > Mesh::kMaxTextureChannels) {
    file.markDamaged(String("a mesh of ") + String(n) + " texture channels");
    return 0;
  }
  return n;
}

}  // namespace

Mesh::Mesh() { resetOffsets(); }

Mesh::~Mesh() { deleteDisplay(); }

Vector* Mesh::setVertexCount(int32_t n) { return replaceElements(vertices, n); }
Vector* Mesh::addVertices(int32_t n, bool mark) { return appendElements(vertices, vertexOffset, n, mark); }
Vector* Mesh::setNormalCount(int32_t n) { return replaceElements(normals, n); }
Vector* Mesh::addNormals(int32_t n, bool mark) { return appendElements(normals, normalOffset, n, mark); }
Color* Mesh::setColorCount(int32_t n) { return replaceElements(colors, n); }
Color* Mesh::addColors(int32_t n, bool mark) { return appendElements(colors, colorOffset, n, mark); }
Triangle* Mesh::setTriangleCount(int32_t n) { return replaceElements(triangles, n); }
Triangle* Mesh::addTriangles(int32_t n, bool mark) { return appendElements(triangles, triangleOffset, n, mark); }
VertexWeights* Mesh::setVertexWeightCount(int32_t n) { return replaceElements(vertexWeights, n); }
VertexWeights* Mesh::addVertexWeights(int32_t n, bool mark) {
  return appendElements(vertexWeights, weightOffset, n, mark);
}

void Mesh::setMaterialCount(int32_t n) { replaceElements(materials, n); }

// Materials have no append offset. The returned position is what a builder adds to its own
// material numbers.
int32_t Mesh::addMaterials(int32_t n) {
  int32_t first = materials.getCount();
  materials.grow(n);
  return first;
}

void Mesh::createTextureChannels(int32_t n) {
  textureFaceChannels.clear();
  textureCoordChannels.clear();
  // The two kinds are added in pairs, because triangleIsValid looks up the faces of channel c in
  // the coordinates of channel c.
  for (int32_t i = 0; i < n; ++i) {
    textureFaceChannels.add(RefPtr<TextureFaceChannel>(new TextureFaceChannel));
    textureCoordChannels.add(RefPtr<TextureCoordChannel>(new TextureCoordChannel));
  }
}

// Channels that already match in number keep their contents. Otherwise all of them are replaced by
// empty ones, not just the difference.
void Mesh::setTextureChannelCount(int32_t n) {
  if (textureFaceChannels.getCount() != n || textureCoordChannels.getCount() != n) createTextureChannels(n);
}

// After this the get methods take absolute indices again. The texture channels carry offsets of
// their own, so they are reset along with the mesh's.
void Mesh::resetOffsets() {
  vertexOffset = colorOffset = normalOffset = triangleOffset = weightOffset = 0;
  for (int32_t i = 0; i < textureFaceChannels.getCount(); ++i) {
    if (!textureFaceChannels[i].isNull()) textureFaceChannels[i]->appendOffset = 0;
  }
  for (int32_t i = 0; i < textureCoordChannels.getCount(); ++i) {
    if (!textureCoordChannels[i].isNull()) textureCoordChannels[i]->appendOffset = 0;
  }
}

void Mesh::clear() {
  triangles.clear();
  textureFaceChannels.clear();
  textureCoordChannels.clear();
  materials.clear();
  vertices.clear();
  normals.clear();
  colors.clear();
  vertexWeights.clear();
  // The display was built from the arrays emptied above, so it goes with them.
  deleteDisplay();
  resetOffsets();
}

void Mesh::setDrawCallback(MeshDrawCallback callback, int32_t index, void* data) {
  drawCallback = callback;
  drawCallbackIndex = index;
  drawCallbackData = data;
}

// The order of these calls is the file format: import reads the same fields in the same sequence,
// so a change here needs the same change there. Offsets, bones, the draw callback and
// faceNormalsDirty are not stored.
void Mesh::serialize(wFile& file) {
  name.serialize(file);
  writeInt(file, reserved);
  vertices.serializeElements(file);
  normals.serializeElements(file);
  colors.serializeElements(file);
  triangles.serializeElements(file);
  writeInt(file, textureFaceChannels.getCount());
  for (int32_t i = 0; i < textureFaceChannels.getCount(); ++i) textureFaceChannels[i]->serialize(file);
  writeInt(file, textureCoordChannels.getCount());
  for (int32_t i = 0; i < textureCoordChannels.getCount(); ++i) textureCoordChannels[i]->serialize(file);
  materials.serializeElements(file);
  vertexWeights.serializeElements(file);
  bounds.serialize(file);
  writeFlag(file, shadowDataDirty);
  writeFlag(file, skinWeightsPending);
  skinWeights.serializeElements(file);
  skinRestPositions.serializeElements(file);
  boneBindMatrices.serializeElements(file);
  skinMatrix.serialize(file);
}

void Mesh::import(wFile& file) {
  name.import(file);
  file.read(&reserved, 4);
  vertices.importElements(file);
  normals.importElements(file);
  colors.importElements(file);
  triangles.importElements(file);
  int32_t faceChannels = readChannelCount(file);
  textureFaceChannels.clear();
  // The damage test ends the loop at the first channel that cannot be read.
  for (int32_t i = 0; i < faceChannels && !file.isDamaged(); ++i) {
    textureFaceChannels.add(RefPtr<TextureFaceChannel>(new TextureFaceChannel));
    textureFaceChannels[i]->import(file);
  }
  int32_t coordChannels = readChannelCount(file);
  textureCoordChannels.clear();
  for (int32_t i = 0; i < coordChannels && !file.isDamaged(); ++i) {
    textureCoordChannels.add(RefPtr<TextureCoordChannel>(new TextureCoordChannel));
    textureCoordChannels[i]->import(file);
  }
  materials.importElements(file);
  vertexWeights.importElements(file);
  bounds.import(file);
  shadowDataDirty = readFlag(file);
  // This flag is not in the record, so it starts set after an import.
  faceNormalsDirty = true;
  skinWeightsPending = readFlag(file);
  skinWeights.importElements(file);
  skinRestPositions.importElements(file);
  boneBindMatrices.importElements(file);
  skinMatrix.import(file);
  resetOffsets();
  // The indices are looked at only if the file read without damage. The mesh is then emptied, so
  // half-read arrays are not left for drawing.
  if (file.isDamaged() || !checkImportedIndices(file.getPath())) {
    file.markDamaged(String("the damaged mesh record ") + quotedInput(name));
    clear();
  }
}

// A stored mesh is only as good as its indices: a triangle that names a
// vertex, normal, colour or material that does not exist is dropped (with
// its texture faces), so nothing later reads out of bounds; the user is
// told once per mesh how many went.
// Channels that do not pair up with the triangles make the record damaged.
bool Mesh::checkImportedIndices(const String& path) {
  int32_t channels = textureFaceChannels.getCount();
  // Both count checks must pass before the loop below, which indexes the faces and coordinates of
  // a channel by the triangle and channel numbers.
  if (channels != textureCoordChannels.getCount()) return false;
  for (int32_t c = 0; c < channels; ++c) {
    if (textureFaceChannels[c]->faces.getCount() != triangles.getCount()) return false;
  }
  int32_t kept = 0;
  for (int32_t t = 0; t < triangles.getCount(); ++t) {
    if (!triangleIsValid(t)) continue;
    // Moves the good triangles down in place, in their order, with their texture faces. If 1 and 3
    // of five are bad, 0, 2 and 4 end up at 0, 1 and 2, kept is 3 and the warning reports 2.
    if (kept != t) {
      triangles[kept] = triangles[t];
      for (int32_t c = 0; c < channels; ++c) textureFaceChannels[c]->faces[kept] = textureFaceChannels[c]->faces[t];
    }
    ++kept;
  }
  if (kept < triangles.getCount()) {
    consoleWarning(String("Mesh::import - triangles with an index out of range skipped:[") + quotedInput(name) + "] " +
                   String(triangles.getCount() - kept) + " in " + quotedInput(path));
  }
  triangles.setCount(kept);
  for (int32_t c = 0; c < channels; ++c) textureFaceChannels[c]->faces.setCount(kept);
  return true;
}

bool Mesh::triangleIsValid(int32_t t) const {
  const Triangle& tri = triangles[t];
  if (!inRange(tri.vertex, vertices.getCount())) return false;
  // Empty normals, colours or materials mean the mesh has none, so their indices are not tested.
  // Vertices and texture coordinates get no such exception: without them no triangle passes.
  if (normals.getCount() > 0 && !inRange(tri.normal, normals.getCount())) return false;
  if (colors.getCount() > 0 && !inRange(tri.color, colors.getCount())) return false;
  if (materials.getCount() > 0 && (tri.material < 0 || tri.material >= materials.getCount())) return false;
  for (int32_t c = 0; c < textureFaceChannels.getCount(); ++c) {
    const int32_t(&index)[3] = textureFaceChannels[c]->faces[t].index;
    if (!inRange(index, textureCoordChannels[c]->coords.getCount())) return false;
  }
  return true;
}
