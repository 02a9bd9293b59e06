// Building, drawing and updating a mesh's display buffers.
#include "scene/MeshDisplay.h"

#include <cstring>
#include <memory>

#include "foundation/Diagnostics.h"
#include "platform/sys/LoadPhases.h"
#include "rendering/RenderStateIds.h"
#include "rendering/Renderer.h"
#include "scene/Mesh.h"

namespace {

constexpr int kHighestCoordIndex = 50 * 65536;

void writeFloats(BYTE* at, const float* values, int count) { std::memcpy(at, values, static_cast<size_t>(count) * 4); }

void writeVector(BYTE* at, const Vector& v) {
  const float values[3] = {v.x, v.y, v.z};
  writeFloats(at, values, 3);
}

void writeCoord(BYTE* at, const TextureCoord& c, int components) {
  const float values[4] = {c.u, c.v, c.w, c.q};
  writeFloats(at, values, components < 0 ? 0 : (components > 4 ? 4 : components));
}

Vector normalOrZero(const Array<Vector>& normals, int index) {
  return index >= 0 && index < normals.getCount() ? normals[index] : Vector(0, 0, 0);
}

// The largest weight count over the vertices, and whether the entry that
// first reached it names a bone.
void findWeightLayout(const Array<VertexWeights>& weights, int& weightCount, bool& boneIndices) {
  weightCount = 0;
  boneIndices = false;
  for (int i = 0; i < weights.getCount(); ++i) {
    int n = weights[i].weights.getCount();
    if (n <= weightCount) continue;
    weightCount = n;
    boneIndices = weights[i].weights[0].bone != -1;
  }
  // A vertex carries at most four blend weights: more cannot be laid out.
  if (weightCount > 4) weightCount = 4;
}

}  // namespace

DisplayMaterial::DisplayMaterial(const Material& material)
    : diffuse(material.diffuse),
      ambient(material.ambient),
      specular(material.specular),
      emissive(material.emissive),
      power(material.power),
      lit(material.lit),
      unbindTexture(material.unbindTexture),
      srcBlend(material.srcBlend),
      destBlend(material.destBlend),
      blendOperation(material.blendOperation),
      twoSided(material.twoSided) {
  for (int i = 0; i < material.textureNames.getCount(); ++i) {
    textures.add(RefPtr<MeshTexture>(new MeshTexture(material.textureNames[i])));
  }
}

void MeshDisplay::render(Renderer* renderer) {
  for (int i = 0; i < parts.getCount(); ++i) {
    if (!parts[i].isNull()) parts[i]->render(renderer);
  }
}

void MeshDisplayPart::render(Renderer* renderer) {
  if (vertexBuffer.isNull() || indexBuffer.isNull()) return;
  Mesh* mesh = display->mesh;
  DisplayMaterial& m = *material;
  if (mesh->drawCallback != nullptr) mesh->drawCallback(mesh, &m, mesh->drawCallbackIndex, mesh->drawCallbackData);
  if (m.textures.getCount() > 0) {
    for (int i = 0; i < m.textures.getCount(); ++i) m.textures[i]->bind(renderer, i);
  } else if (m.unbindTexture) {
    renderer->setTexture(0, nullptr);
  }
  if (m.blendOperation != 0) {
    renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::on);
    renderer->setRenderState(RenderStateId::blendOperation, m.blendOperation);
    renderer->setRenderState(RenderStateId::sourceBlend, m.srcBlend);
    renderer->setRenderState(RenderStateId::destinationBlend, m.destBlend);
    renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::off);
  }
  if (m.lit) {
    DeviceMaterial deviceMaterial;
    deviceMaterial.diffuse = m.diffuse;
    deviceMaterial.ambient = m.ambient;
    deviceMaterial.specular = m.specular;
    deviceMaterial.emissive = m.emissive;
    deviceMaterial.power = m.power;
    renderer->setMaterial(deviceMaterial);
    renderer->setRenderState(RenderStateId::lighting, RenderStateValue::on);
  }
  renderer->setRenderState(RenderStateId::cullMode, m.twoSided ? RenderStateValue::cullNone : RenderStateValue::cullCounterClockwise);
  renderer->drawIndexedTriangles(vertexBuffer, indexBuffer, 0, indexBuffer->getIndexCount() / 3);
  if (m.lit) renderer->setRenderState(RenderStateId::lighting, RenderStateValue::off);
  if (m.blendOperation != 0) {
    renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
    renderer->setRenderState(RenderStateId::blendOperation, RenderStateValue::blendAdd);
    renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  }
  renderer->setRenderState(RenderStateId::cullMode, RenderStateValue::cullCounterClockwise);
}

void Mesh::deleteDisplay() {
  delete meshDisplay;
  meshDisplay = nullptr;
}

// The lists a display is built with. One set is kept from one build to the
// next, so the displays of a scene are built without allocating (beyond
// the largest mesh's); a build that starts while another runs (a texture
// fetched for a part may draw a loading frame) takes lists of its own.
struct MeshDisplayScratch {
  Array<MeshDisplayVertex> vertices;  // of the part being built
  Array<MeshDisplayTriangle> triangles;
  Array<int> firstMade;  // per mesh vertex, its latest device vertex in the part, or -1
  Array<int> nextMade;   // per device vertex, the one made before it from the same mesh vertex
  Array<int> first;      // per material, its first triangle or -1
  Array<int> last;       // per material, its last triangle so far
  Array<int> next;       // per triangle, the next one of its material or -1
  bool busy = false;

  // A mesh of millions of elements leaves no lists of that size behind.
  void trim() {
    constexpr int kept = 1 << 20;
    if (next.getCapacity() <= kept && firstMade.getCapacity() <= kept) return;
    next.clear();
    firstMade.clear();
  }
};

namespace {

MeshDisplayScratch& sharedScratch() {
  static MeshDisplayScratch scratch;
  return scratch;
}

// The triangles of every material in triangle order, threaded in one pass:
// material m's run from first[m] through next. A triangle whose material
// does not exist belongs to none. With one material nothing is threaded:
// its triangles are those that name it.
void groupByMaterial(const Array<Triangle>& triangles, int materialCount, MeshDisplayScratch& s) {
  if (materialCount <= 1) return;
  s.first.setCount(materialCount);
  s.first.fill(-1);
  s.last.setCount(materialCount);
  s.next.setCount(triangles.getCount());
  for (int t = 0; t < triangles.getCount(); ++t) {
    int m = triangles[t].material;
    if (m < 0 || m >= materialCount) continue;
    if (s.first[m] < 0) {
      s.first[m] = t;
    } else {
      s.next[s.last[m]] = t;
    }
    s.last[m] = t;
    s.next[t] = -1;
  }
}

// The part being built over the scratch lists: a corner finds its device
// vertex among the few made from its mesh vertex (a list threaded through
// `nextMade`). Every device vertex of a mesh vertex differs from the others
// in what is compared, so at most one matches.
struct DisplayPartBuilder {
  MeshDisplayScratch& s;
  bool compareNormals;
  bool compareColors;
  int coordChannels = 0;
  int coordChannel[8];              // the channels whose coordinates are compared
  const TextureFace* faces[8];      // and their faces
  int faceCount[8];

  DisplayPartBuilder(const Mesh& mesh, MeshDisplayScratch& scratch) : s(scratch) {
    compareNormals = mesh.normals.getCount() > 0;
    compareColors = mesh.colors.getCount() > 0;
    for (int c = 0; c < mesh.textureFaceChannels.getCount() && c < 8; ++c) {
      if (mesh.textureCoordChannels[c]->coords.getCount() == 0) continue;
      const Array<TextureFace>& channelFaces = mesh.textureFaceChannels[c]->faces;
      coordChannel[coordChannels] = c;
      faces[coordChannels] = channelFaces.at(0);
      faceCount[coordChannels++] = channelFaces.getCount();
    }
    s.firstMade.setCount(mesh.vertices.getCount());
    s.firstMade.fill(-1);
    s.vertices.setCount(0);
    s.nextMade.setCount(0);
    s.triangles.setCount(0);
  }

  // The device vertex carrying `corner`, made when there is none yet.
  int deviceVertex(const MeshDisplayVertex& corner, bool& made) {
    for (int e = s.firstMade[corner.vertex]; e >= 0; e = s.nextMade[e]) {
      if (matches(s.vertices[e], corner)) return e;
    }
    int e = s.vertices.add(corner);
    s.nextMade.add(s.firstMade[corner.vertex]);
    s.firstMade[corner.vertex] = e;
    made = true;
    return e;
  }

  bool matches(const MeshDisplayVertex& e, const MeshDisplayVertex& corner) const {
    if (compareNormals && e.normal != corner.normal) return false;
    if (compareColors && e.color != corner.color) return false;
    for (int i = 0; i < coordChannels; ++i) {
      if (e.texCoord[coordChannel[i]] != corner.texCoord[coordChannel[i]]) return false;
    }
    return true;
  }

  // Room for a part of `triangleCount` triangles within the limits, taken
  // once so that the lists never move while the part grows.
  void reserve(int triangleCount, int maxTriangles, int maxVertices) {
    int most = triangleCount < maxTriangles ? triangleCount : maxTriangles;
    int corners = 3 * most < maxVertices ? 3 * most : maxVertices;
    if (s.triangles.getCapacity() < most) s.triangles.setCount(most);
    if (s.vertices.getCapacity() < corners) s.vertices.setCount(corners);
    if (s.nextMade.getCapacity() < corners) s.nextMade.setCount(corners);
    s.triangles.setCount(0);
    s.vertices.setCount(0);
    s.nextMade.setCount(0);
  }

  // Empties the part; only the lists of the mesh vertices it used are reset.
  void restart() {
    for (int d = 0; d < s.vertices.getCount(); ++d) s.firstMade[s.vertices[d].vertex] = -1;
    s.vertices.setCount(0);
    s.nextMade.setCount(0);
    s.triangles.setCount(0);
  }
};

}  // namespace

void Mesh::createMeshDisplay(Renderer* displayRenderer, bool dynamic) {
  LoadPhases::Scope phase(LoadPhase::displaysBuilt);
  if (vertices.getCount() == 0) {
    fatalError("Mesh::createMeshDisplay - no vertices");
    return;
  }
  renderer = displayRenderer;
  deleteDisplay();
  meshDisplay = new MeshDisplay(this);
  MeshDisplayScratch& shared = sharedScratch();
  std::unique_ptr<MeshDisplayScratch> own(shared.busy ? new MeshDisplayScratch : nullptr);
  MeshDisplayScratch& scratch = own ? *own : shared;
  scratch.busy = true;
  buildDisplayParts(scratch, dynamic);
  scratch.busy = false;
  scratch.trim();
}

void Mesh::buildDisplayParts(MeshDisplayScratch& scratch, bool dynamic) {
  int weightCount = 0;
  bool boneIndices = false;
  findWeightLayout(vertexWeights, weightCount, boneIndices);
  DeviceCaps* caps = renderer->getDeviceCaps();
  int maxVertices = caps->maxVertexIndex < 0xFFFF ? caps->maxVertexIndex : 0xFFFF;
  int maxTriangles = caps->maxPrimitiveCount;

  int materialCount = materials.getCount();
  groupByMaterial(triangles, materialCount, scratch);
  DisplayPartBuilder part(*this, scratch);
  // A corner takes the coordinate indices of the channels with coordinates;
  // the others stay 0.
  MeshDisplayVertex wanted{};
  for (int m = 0; m < materialCount; ++m) {
    bool threaded = materialCount > 1;
    int t = threaded ? scratch.first[m] : 0;
    part.reserve(triangles.getCount(), maxTriangles, maxVertices);
    for (; t >= 0 && t < triangles.getCount(); t = threaded ? scratch.next[t] : t + 1) {
      const Triangle& tri = triangles[t];
      if (tri.material != m) continue;
      MeshDisplayTriangle& shape = *scratch.triangles.grow(1);
      bool full = scratch.triangles.getCount() > maxTriangles - 5;
      for (int corner = 0; corner < 3; ++corner) {
        int v = tri.vertex[corner];
        if (v < 0 || v >= vertices.getCount()) {
          fatalError(String("Mesh::createMeshDisplay - wrong triangled mesh:") + quotedInput(name));
          return;
        }
        wanted.vertex = v;
        wanted.color = tri.color[corner];
        wanted.normal = tri.normal[corner];
        for (int i = 0; i < part.coordChannels; ++i) {
          wanted.texCoord[part.coordChannel[i]] = t < part.faceCount[i] ? part.faces[i][t].index[corner] : 0;
        }
        bool made = false;
        shape.index[corner] = part.deviceVertex(wanted, made);
        if (made && scratch.vertices.getCount() > maxVertices - 5) full = true;
      }
      if (full) {
        createDirectXBuffers(materials[m], scratch.triangles, scratch.vertices, dynamic, weightCount, boneIndices);
        part.restart();
      }
    }
    createDirectXBuffers(materials[m], scratch.triangles, scratch.vertices, dynamic, weightCount, boneIndices);
    part.restart();
  }
}

void Mesh::createDirectXBuffers(const Material& material, const Array<MeshDisplayTriangle>& partTriangles,
                                const Array<MeshDisplayVertex>& partVertices, bool dynamic, int weightCount,
                                bool boneIndices) {
  if (partTriangles.getCount() == 0 || partVertices.getCount() == 0) return;
  int channels = textureFaceChannels.getCount();
  RefPtr<MeshDisplayPart> part(new MeshDisplayPart);
  part->display = meshDisplay;
  part->material = new DisplayMaterial(material);
  meshDisplay->parts.add(part);

  VertexFormat format;
  format.usePosition(vertices.getCount() > 0);
  format.useDiffuse(colors.getCount() > 0);
  format.useNormal(normals.getCount() > 0);
  format.setTexCoordSetCount(channels);
  for (int c = 0; c < channels; ++c) {
    int components = textureCoordChannels[c]->components;
    format.setTexCoordSize(c, components < 1 ? 1 : (components > 4 ? 4 : components));
  }
  format.setBlendWeightCount(weightCount);
  format.useLastBetaUByte4(boneIndices);
  part->vertexBuffer = renderer->createVertexBuffer();
  int count = partVertices.getCount();
  part->vertexBuffer->create(count, &format, dynamic ? VertexBuffer::kDynamic : 0);
  if (dynamic) {
    part->vertexMap.setCount(count);
    part->normalMap.setCount(count);
    part->colorMap.setCount(count);
    part->texCoordMap.setCount(count * channels);
    for (int d = 0; d < count; ++d) {
      part->vertexMap[d] = partVertices[d].vertex;
      part->normalMap[d] = partVertices[d].normal;
      part->colorMap[d] = partVertices[d].color;
    }
    part->texCoordMap.fill(0);
  }
  writeDisplayVertices(*part, partVertices, weightCount);

  // Indices go straight into the buffer as 16 bits: every device vertex
  // index of a part lies below the device's vertex limit.
  part->indexBuffer = renderer->createIndexBuffer();
  int indexCount = 3 * partTriangles.getCount();
  part->indexBuffer->create(indexCount, false);
  uint16_t* indices = part->indexBuffer->lock(0, indexCount, true);
  if (indices != nullptr) {
    for (int t = 0; t < partTriangles.getCount(); ++t) {
      for (int k = 0; k < 3; ++k) indices[3 * t + k] = static_cast<uint16_t>(partTriangles[t].index[k]);
    }
    part->indexBuffer->unLock();
  }
  faceNormalsDirty = true;
}

// Every device vertex written in one pass over the locked buffer, each
// component taken straight from the mesh's streams.
void Mesh::writeDisplayVertices(MeshDisplayPart& part, const Array<MeshDisplayVertex>& partVertices,
                                int weightCount) {
  VertexFormat* format = part.vertexBuffer->getVertexFormat();
  auto* data = static_cast<BYTE*>(part.vertexBuffer->lock(0, -1, false));
  if (data == nullptr) return;
  const int stride = format->getStride();
  const int positionAt = format->getPositionOffset();
  const int normalAt = format->getNormalOffset();
  const int diffuseAt = format->getDiffuseOffset();
  const bool weights = format->getBlendWeightOffset() >= 0;
  int channels = textureFaceChannels.getCount();
  static const float noNormal[3] = {0.0f, 0.0f, 0.0f};
  for (int d = 0; d < partVertices.getCount(); ++d) {
    const MeshDisplayVertex& dv = partVertices[d];
    BYTE* at = data + d * stride;
    if (positionAt >= 0) writeVector(at + positionAt, vertices[dv.vertex]);
    if (normalAt >= 0) {
      bool known = dv.normal >= 0 && dv.normal < normals.getCount();
      known ? writeVector(at + normalAt, normals[dv.normal]) : writeFloats(at + normalAt, noNormal, 3);
    }
    if (diffuseAt >= 0) {
      uint32_t argb = dv.color >= 0 && dv.color < colors.getCount() ? colors[dv.color].toARGB() : 0xFFFFFFFFu;
      std::memcpy(at + diffuseAt, &argb, 4);
    }
    if (weights) writeBlendWeights(at, *format, dv.vertex, weightCount);
    for (int c = 0; c < channels; ++c) {
      const TextureCoordChannel& channel = *textureCoordChannels[c];
      if (channel.coords.getCount() == 0 || format->getTexCoordOffset(c) < 0) continue;
      int i = dv.texCoord[c];
      if (i < 0 || i > kHighestCoordIndex) trace("Mesh::createDirectXBuffers - unknow how this could happen");
      // A coordinate index outside the channel reads the first coordinate.
      const TextureCoord& coord = i >= 0 && i < channel.coords.getCount() ? channel.coords[i] : channel.coords[0];
      writeCoord(at + format->getTexCoordOffset(c), coord, channel.components);
      if (part.texCoordMap.getCount() > 0) part.texCoordMap[channels * d + c] = i;
    }
  }
  part.vertexBuffer->unLock();
}

void Mesh::writeBlendWeights(BYTE* vertex, const VertexFormat& format, int meshVertex, int weightCount) {
  if (meshVertex >= vertexWeights.getCount()) return;
  const VertexWeights& w = vertexWeights[meshVertex];
  int n = weightCount < w.weights.getCount() ? weightCount : w.weights.getCount();
  for (int j = 0; j < n; ++j) std::memcpy(vertex + format.getBlendWeightOffset() + 4 * j, &w.weights[j].weight, 4);
  if (format.getMatrixIndexOffset() < 0) return;
  uint32_t packed = 0;
  for (int j = 0; j < n && j < 4; ++j) packed |= static_cast<uint32_t>(w.weights[j].bone & 0xFF) << (8 * j);
  if (n < 4) packed |= static_cast<uint32_t>(w.extraBone & 0xFF) << (8 * n);
  std::memcpy(vertex + format.getMatrixIndexOffset(), &packed, 4);
}

void Mesh::renderMeshDisplay() {
  if (meshDisplay == nullptr) {
    fatalError("Mesh::renderMeshDisplay - meshDisplay not created");
    return;
  }
  meshDisplay->render(renderer);
}

void Mesh::updateDisplay(bool updateNormals, bool updateColors, bool updateTexCoords, bool updatePositions) {
  if (meshDisplay == nullptr) return;
  int channels = textureFaceChannels.getCount();
  for (int p = 0; p < meshDisplay->parts.getCount(); ++p) {
    MeshDisplayPart* part = meshDisplay->parts[p].get();
    if (part == nullptr || part->vertexBuffer.isNull()) continue;
    VertexFormat* format = part->vertexBuffer->getVertexFormat();
    int n = part->vertexMap.getCount();  // empty for a static display
    auto* data = static_cast<BYTE*>(part->vertexBuffer->lock(0, -1, false));
    if (data == nullptr) continue;
    int stride = format->getStride();
    for (int d = 0; d < n; ++d) {
      BYTE* at = data + d * stride;
      if (updatePositions && format->getPositionOffset() >= 0) {
        writeVector(at + format->getPositionOffset(), vertices[part->vertexMap[d]]);
      }
      if (updateNormals && format->getNormalOffset() >= 0) {
        writeVector(at + format->getNormalOffset(), normalOrZero(normals, part->normalMap[d]));
      }
      if (updateColors && format->getDiffuseOffset() >= 0) {
        int c = part->colorMap[d];
        uint32_t argb = c >= 0 && c < colors.getCount() ? colors[c].toARGB() : 0xFFFFFFFFu;
        std::memcpy(at + format->getDiffuseOffset(), &argb, 4);
      }
      for (int c = 0; updateTexCoords && c < channels; ++c) {
        const TextureCoordChannel& channel = *textureCoordChannels[c];
        if (channel.coords.getCount() == 0 || format->getTexCoordOffset(c) < 0) continue;
        int i = part->texCoordMap[channels * d + c];
        const TextureCoord& coord = i >= 0 && i < channel.coords.getCount() ? channel.coords[i] : channel.coords[0];
        writeCoord(at + format->getTexCoordOffset(c), coord, channel.components);
      }
    }
    part->vertexBuffer->unLock();
  }
  if (updatePositions) faceNormalsDirty = true;
}
