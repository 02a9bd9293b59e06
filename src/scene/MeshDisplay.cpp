// Building, drawing and updating a mesh's display buffers.
#include "scene/MeshDisplay.h"

#include <cstring>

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
    textures.add(RefPtr<MeshTexture>(new MeshTexture(material.textureNames[i].toLower())));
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

// The device vertex of part `part` that carries corner k of triangle t, or -1.
int Mesh::findDisplayVertex(const Array<MeshDisplayVertex>& part, const Array<int>& candidates,
                            const MeshDisplayVertex& corner) const {
  bool hasNormals = normals.getCount() > 0;
  bool hasColors = colors.getCount() > 0;
  for (int i = 0; i < candidates.getCount(); ++i) {
    const MeshDisplayVertex& e = part[candidates[i]];
    if (hasNormals && e.normal != corner.normal) continue;
    if (hasColors && e.color != corner.color) continue;
    bool same = true;
    for (int c = 0; c < textureFaceChannels.getCount() && same; ++c) {
      if (textureCoordChannels[c]->coords.getCount() > 0) same = e.texCoord[c] == corner.texCoord[c];
    }
    if (same) return candidates[i];
  }
  return -1;
}

void Mesh::createMeshDisplay(Renderer* displayRenderer, bool dynamic) {
  LoadPhases::Scope phase(LoadPhase::displaysBuilt);
  if (vertices.getCount() == 0) {
    fatalError("Mesh::createMeshDisplay - no vertices");
    return;
  }
  renderer = displayRenderer;
  deleteDisplay();
  meshDisplay = new MeshDisplay(this);
  int channels = textureFaceChannels.getCount();
  int weightCount = 0;
  bool boneIndices = false;
  findWeightLayout(vertexWeights, weightCount, boneIndices);
  DeviceCaps* caps = renderer->getDeviceCaps();
  int maxVertices = caps->maxVertexIndex < 0xFFFF ? caps->maxVertexIndex : 0xFFFF;
  int maxTriangles = caps->maxPrimitiveCount;

  Array<MeshDisplayVertex> partVertices;
  Array<MeshDisplayTriangle> partTriangles;
  // Per mesh vertex, the device vertices of the current part made from it.
  Array<Array<int>*> madeFrom;
  madeFrom.setCount(vertices.getCount());
  for (int v = 0; v < vertices.getCount(); ++v) madeFrom[v] = new Array<int>;
  auto startPart = [&]() {
    partVertices.setCount(0);
    partTriangles.setCount(0);
    for (int v = 0; v < vertices.getCount(); ++v) madeFrom[v]->setCount(0);
  };
  auto freeLists = [&]() {
    for (int v = 0; v < vertices.getCount(); ++v) delete madeFrom[v];
  };

  for (int m = 0; m < materials.getCount(); ++m) {
    startPart();
    for (int t = 0; t < triangles.getCount(); ++t) {
      const Triangle& tri = triangles[t];
      if (tri.material != m) continue;
      int slot = partTriangles.getCount();
      partTriangles.grow(1);
      bool full = partTriangles.getCount() > maxTriangles - 5;
      for (int k = 0; k < 3; ++k) {
        int v = tri.vertex[k];
        if (v < 0 || v >= vertices.getCount()) {
          fatalError(String("Mesh::createMeshDisplay - wrong triangled mesh:") + name);
          freeLists();
          return;
        }
        MeshDisplayVertex corner{};
        corner.vertex = v;
        corner.color = tri.color[k];
        corner.normal = tri.normal[k];
        for (int c = 0; c < channels; ++c) {
          corner.texCoord[c] = textureCoordChannels[c]->coords.getCount() > 0 &&
                                       t < textureFaceChannels[c]->faces.getCount()
                                   ? textureFaceChannels[c]->faces[t].index[k]
                                   : 0;
        }
        int e = findDisplayVertex(partVertices, *madeFrom[v], corner);
        if (e < 0) {
          e = partVertices.add(corner);
          madeFrom[v]->add(e);
          if (partVertices.getCount() > maxVertices - 5) full = true;
        }
        partTriangles[slot].index[k] = e;
      }
      if (full) {
        createDirectXBuffers(materials[m], partTriangles, partVertices, dynamic, weightCount, boneIndices);
        startPart();
      }
    }
    createDirectXBuffers(materials[m], partTriangles, partVertices, dynamic, weightCount, boneIndices);
  }
  freeLists();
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
    for (int i = 0; i < count * channels; ++i) part->texCoordMap[i] = 0;
  }
  writeDisplayVertices(*part, partVertices, weightCount);

  part->indexBuffer = renderer->createIndexBuffer();
  int indexCount = 3 * partTriangles.getCount();
  part->indexBuffer->create(indexCount, false);
  int* indices = part->indexBuffer->lockInt(0, indexCount, true);
  if (indices != nullptr) {
    for (int t = 0; t < partTriangles.getCount(); ++t) {
      for (int k = 0; k < 3; ++k) indices[3 * t + k] = partTriangles[t].index[k];
    }
    part->indexBuffer->unLockInt(false);
  }
  faceNormalsDirty = true;
}

void Mesh::writeDisplayVertices(MeshDisplayPart& part, const Array<MeshDisplayVertex>& partVertices,
                                int weightCount) {
  VertexFormat* format = part.vertexBuffer->getVertexFormat();
  auto* data = static_cast<BYTE*>(part.vertexBuffer->lock(0, -1, false));
  if (data == nullptr) return;
  int stride = format->getStride();
  int channels = textureFaceChannels.getCount();
  for (int d = 0; d < partVertices.getCount(); ++d) {
    const MeshDisplayVertex& dv = partVertices[d];
    BYTE* at = data + d * stride;
    if (format->getPositionOffset() >= 0) writeVector(at + format->getPositionOffset(), vertices[dv.vertex]);
    if (format->getNormalOffset() >= 0) writeVector(at + format->getNormalOffset(), normalOrZero(normals, dv.normal));
    if (format->getDiffuseOffset() >= 0) {
      uint32_t argb = dv.color >= 0 && dv.color < colors.getCount() ? colors[dv.color].toARGB() : 0xFFFFFFFFu;
      std::memcpy(at + format->getDiffuseOffset(), &argb, 4);
    }
    if (format->getBlendWeightOffset() >= 0) writeBlendWeights(at, *format, dv.vertex, weightCount);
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
