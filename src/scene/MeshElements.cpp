/*
 * Writes and reads the element records of a mesh and offers small setters for building them. Each
 * serialize fixes the order and width of its fields, and the matching import must follow it
 * exactly, because nothing in the stream names a field. Appending works through offsets: a channel
 * notes where a new batch starts, then faces and triangles built with batch-local indices are
 * shifted. The channels' own offsets are working state and aren't stored.
 */
#include "scene/MeshElements.h"

#include "foundation/Diagnostics.h"
#include "foundation/wFile.h"
#include "scene/Mesh.h"

namespace {

void writeInt(wFile& file, int32_t v) { file.write(&v, 4); }
int32_t readInt(wFile& file) {
  int32_t v = 0;
  file.read(&v, 4);
  return v;
}

}  // namespace

void MeshBounds::serialize(wFile& file) {
  centre.serialize(file);
  file.write(&radius, 4);
  min.serialize(file);
  max.serialize(file);
}

void MeshBounds::import(wFile& file) {
  centre.import(file);
  file.read(&radius, 4);
  min.import(file);
  max.import(file);
}

Material::Material() : name(0) {}

// Fields are copied one by one, so a field added to the class must be added here too; the copy
// constructor relies on this operator and would otherwise leave it at its default.
Material& Material::operator=(const Material& other) {
  if (&other == this) return *this;
  Object::operator=(other);
  textureNames = other.textureNames;
  name = other.name;
  diffuse = other.diffuse;
  ambient = other.ambient;
  specular = other.specular;
  emissive = other.emissive;
  power = other.power;
  lit = other.lit;
  twoSided = other.twoSided;
  unbindTexture = other.unbindTexture;
  srcBlend = other.srcBlend;
  destBlend = other.destBlend;
  blendOperation = other.blendOperation;
  return *this;
}

// The texture names go last although they are declared first; import reads in this same order.
void Material::serialize(wFile& file) {
  name.serialize(file);
  diffuse.serialize(file);
  ambient.serialize(file);
  specular.serialize(file);
  emissive.serialize(file);
  file.write(&power, 4);
  writeFlag(file, lit);
  writeFlag(file, twoSided);
  writeFlag(file, unbindTexture);
  writeInt(file, srcBlend);
  writeInt(file, destBlend);
  writeInt(file, blendOperation);
  textureNames.serializeElements(file);
}

void Material::import(wFile& file) {
  name.import(file);
  diffuse.import(file);
  ambient.import(file);
  specular.import(file);
  emissive.import(file);
  file.read(&power, 4);
  lit = readFlag(file);
  twoSided = readFlag(file);
  unbindTexture = readFlag(file);
  srcBlend = readInt(file);
  destBlend = readInt(file);
  blendOperation = readInt(file);
  textureNames.importElements(file);
}

// Five writes make 52 bytes, 12 + 12 + 12 + 4 + 12, which import takes in one read. The face
// normal and lightFacing are left out.
void Triangle::serialize(wFile& file) {
  file.write(vertex, 12);
  file.write(normal, 12);
  file.write(color, 12);
  file.write(&material, 4);
  file.write(neighbour, 12);
}

Triangle& Triangle::setVertices(int32_t a, int32_t b, int32_t c) {
  vertex[0] = a;
  vertex[1] = b;
  vertex[2] = c;
  return *this;
}

Triangle& Triangle::setNormals(int32_t a, int32_t b, int32_t c) {
  normal[0] = a;
  normal[1] = b;
  normal[2] = c;
  return *this;
}

Triangle& Triangle::setColors(int32_t a, int32_t b, int32_t c) {
  color[0] = a;
  color[1] = b;
  color[2] = c;
  return *this;
}

Triangle& Triangle::setMaterial(int32_t m) {
  material = m;
  return *this;
}

// Copies the vertex indices as they are now, so call it after setVertices; later changes to the
// vertices don't carry over.
Triangle& Triangle::setNormalsFromVertices() { return setNormals(vertex[0], vertex[1], vertex[2]); }
Triangle& Triangle::setColorsFromVertices() { return setColors(vertex[0], vertex[1], vertex[2]); }

// With a vertexOffset of 100, vertices 0, 1, 2 become 100, 101, 102. Call it once per triangle,
// since a second call shifts again. Material and neighbours stay as they are.
void Triangle::addOffsets(const Mesh& mesh) {
  for (int k = 0; k < 3; ++k) {
    vertex[k] += mesh.vertexOffset;
    normal[k] += mesh.normalOffset;
    color[k] += mesh.colorOffset;
  }
}

void TextureFace::serialize(wFile& file) { file.write(index, 12); }
void TextureFace::import(wFile& file) { file.read(index, 12); }

TextureFace& TextureFace::set(int32_t a, int32_t b, int32_t c) {
  index[0] = a;
  index[1] = b;
  index[2] = c;
  return *this;
}

// The offset comes from the coordinate channel, not the face channel, because the indices point at
// coordinates.
void TextureFace::addOffset(const Mesh& mesh, int channel) {
  int32_t offset = mesh.textureCoordChannels[channel]->appendOffset;
  for (int32_t& i : index) i += offset;
}

void TextureFaceChannel::serialize(wFile& file) { faces.serializeElements(file); }
void TextureFaceChannel::import(wFile& file) { faces.importElements(file); }

void TextureFaceChannel::clear() {
  faces.clear();
  appendOffset = 0;
}

TextureFace* TextureFaceChannel::setFaceCount(int32_t n) {
  clear();
  faces.setCount(n);
  return faces.at(0);
}

// With mark set, the old count is taken before growing: from 10 faces, adding 4 sets appendOffset
// to 10. Without it the earlier offset stays, so several calls can extend one batch.
TextureFace* TextureFaceChannel::addFaces(int32_t n, bool mark) {
  if (mark) appendOffset = faces.getCount();
  return faces.grow(n);
}

// All four floats are written whatever the channel's component count, so a record is 16 bytes in
// every channel.
void TextureCoord::serialize(wFile& file) {
  float c[4] = {u, v, w, q};
  file.write(c, 16);
}

void TextureCoord::import(wFile& file) {
  float c[4] = {0, 0, 0, 0};
  file.read(c, 16);
  set(c[0], c[1], c[2], c[3]);
}

TextureCoord& TextureCoord::set(float cu, float cv, float cw, float cq) {
  u = cu;
  v = cv;
  w = cw;
  q = cq;
  return *this;
}

void TextureCoordChannel::serialize(wFile& file) {
  coords.serializeElements(file);
  writeInt(file, components);
}

void TextureCoordChannel::import(wFile& file) {
  coords.importElements(file);
  components = readInt(file);
  // A coordinate has one to four components; anything else is damage.
  if (!file.isDamaged() && (components < 1 || components > 4)) {
    // Falls back to the default of two components, so the count is in range once the damage is
    // recorded.
    file.markDamaged(String("a texture coordinate of ") + String(components) + " components");
    components = 2;
  }
}

void TextureCoordChannel::clear() {
  coords.clear();
  appendOffset = 0;
}

TextureCoord* TextureCoordChannel::setCoordCount(int32_t n, int32_t componentCount) {
  clear();
  components = componentCount;
  coords.setCount(n);
  return coords.at(0);
}

// The component count holds for the whole channel, so appending replaces it for the earlier
// coordinates as well.
void TextureCoordChannel::addCoords(int32_t n, bool mark, int32_t componentCount) {
  if (mark) appendOffset = coords.getCount();
  coords.grow(n);
  components = componentCount;
}

void BoneWeight::serialize(wFile& file) {
  file.write(&weight, 4);
  file.write(&bone, 4);
}

void BoneWeight::import(wFile& file) {
  file.read(&weight, 4);
  file.read(&bone, 4);
}

BoneWeight& BoneWeight::set(float w, int32_t b) {
  weight = w;
  bone = b;
  return *this;
}

VertexWeights& VertexWeights::operator=(const VertexWeights& other) {
  if (&other == this) return *this;
  Object::operator=(other);
  weights = other.weights;
  extraBone = other.extraBone;
  return *this;
}

void VertexWeights::serialize(wFile& file) {
  weights.serializeElements(file);
  writeInt(file, extraBone);
}

void VertexWeights::import(wFile& file) {
  weights.importElements(file);
  extraBone = readInt(file);
}
