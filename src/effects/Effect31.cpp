/*
 * init() fetches the object, makes the speck texture and bakes one shell mesh per object mesh;
 * render() then draws the object and lays the shells over it with the same objectMatrix. The shell
 * settings must be in place before buildShells(), which turns them into vertex and texture
 * positions, so changing them later has no effect until it runs again. Shell vertices already
 * include their node's world matrix.
 */
#include "effects/Effect31.h"

#include <cstdint>

#include "foundation/Image.h"
#include "foundation/MathFunctions.h"
#include "rendering/Renderer.h"
#include "rendering/TextureFormat.h"
#include "scene/OneMesh.h"
#include "scene/RM_Object.h"

namespace {
// The power sum as a two's-complement 32-bit integer: unsigned arithmetic
// wraps without overflowing.
float wrappedPowerSum(uint32_t a, uint32_t b) { return static_cast<float>(static_cast<int32_t>(a + b)); }
}  // namespace

void Effect31::init(const String& objectName) {
  time = 0.0;
  scene = rmObject.getObject(objectName);
  makeNoise();
  shellCount = kShells;
  shellSpacing = 3.0f;
  textureScale = 1.0f / 30.0f;
  buildShells();
}

void Effect31::makeNoise() {
  noise = renderer->createTexture();
  noise->create(256, 256, true, defaultTextureFormat);
  RefPtr<Image> level = noise->getImage(0);
  if (!level.isNull()) {
    uint32_t* pixels = level->getPixels();
    for (int i = 0; i < 256 * 256; ++i) {
      const float r = randomFloat();
      const float r2 = r * r;
      // The sixth power makes most texels nearly clear: r = 0.5 gives alpha 0.016, and r must pass
      // about 0.89 for alpha to exceed one half. Colour is white throughout, so averaging into
      // smaller levels changes only the alpha.
      pixels[i] = Color(1.0f, 1.0f, 1.0f, r2 * r2 * r2).toARGB();
    }
  }
  // The smaller levels are derived from the top one, so the pixels have to be written first.
  noise->generateMipLevelsFromTop();
  noise->finalize();
}

float Effect31::shellTextureU(int t) {
  const uint32_t n = static_cast<uint32_t>(t);
  // Triangle 10 gives (100 + 1000) / 1000 = 1.1, reduced to 0.1. From large t the sum can wrap
  // below zero, as at t = 1500 where it becomes -917717296; positiveModulo() still brings it into
  // range.
  return positiveModulo(wrappedPowerSum(n * n, n * n * n) / 1000.0f, 1.0f);
}

float Effect31::shellTextureV(int t) {
  const uint32_t n = static_cast<uint32_t>(t);
  return positiveModulo(wrappedPowerSum(n * n * n * n, n * n) / 1000.0f, 1.0f);
}

void Effect31::buildShells() {
  shells.clear();
  shells.setCount(scene->getOneMeshCount());
  for (int i = 0; i < scene->getOneMeshCount(); ++i) {
    RefPtr<Mesh> source = scene->getMesh(i);
    // A skipped node keeps its null slot, so shell indices stay equal to node indices.
    if (source.isNull()) continue;
    shells[i] = buildShell(*source, scene->getOneMesh(i)->getWorldMatrix());
  }
}

RefPtr<Mesh> Effect31::buildShell(Mesh& source, const Matrix& world) {
  const int V = source.vertices.getCount();
  const int T = source.triangles.getCount();
  const int S = shellCount;
  RefPtr<Mesh> shell(new Mesh);
  shell->setMaterialCount(1);
  shell->getMaterial(0).twoSided = false;
  shell->setTextureChannelCount(1);
  // Vertices exist once per shell, but the V normals are shared by all shells. Texture corners are
  // shared by no two triangles, since each triangle has its own place in the picture.
  Vector* vertices = shell->addVertices(S * V, false);
  Vector* normals = shell->addNormals(V, false);
  Color* colours = shell->addColors(S, false);
  for (int s = 0; s < S; ++s) colours[s].set(1.0f, 1.0f, 1.0f, 1.0f);
  Triangle* triangles = shell->addTriangles(S * T, false);
  TextureFace* faces = shell->getTextureFaceChannel(0)->addFaces(S * T, false);
  TextureCoordChannel* coords = shell->getTextureCoordChannel(0);
  coords->addCoords(3 * S * T, false, 2);

  for (int t = 0; t < T; ++t) {
    const Triangle& corner = source.triangles[t];
    for (int k = 0; k < 3; ++k) {
      const int n = corner.normal[k];
      // Normals are re-indexed by vertex. Where triangles give one vertex different normals the
      // last wins, and a single direction per vertex keeps neighbouring triangles joined as the
      // shell moves out. A missing normal becomes straight up.
      normals[corner.vertex[k]] = n >= 0 && n < source.normals.getCount() ? source.normals[n] : Vector(0, 1, 0);
    }
  }
  for (int s = 0; s < S; ++s) {
    // With 8 shells and spacing 3 the steps are 0.375: shell 0 lies on the surface itself and
    // shell 7 is 2.625 out.
    const float depth = static_cast<float>(s) / static_cast<float>(S) * shellSpacing;
    for (int v = 0; v < V; ++v) {
      Vector p = source.vertices[v];
      p.transformCoord(world);
      Vector out = normals[v];
      out.transformNormal(world);
      out.scale(depth);
      vertices[s * V + v] = p + out;
    }
    for (int t = 0; t < T; ++t) {
      const Triangle& from = source.triangles[t];
      const int index = s * T + t;
      // Only vertex indices shift with the shell. For V = 100, T = 50, s = 2 and t = 3, corner 7
      // becomes vertex 207 with normal 7, and triangle 103 uses texture corners 309 to 311.
      triangles[index]
          .setVertices(from.vertex[0] + s * V, from.vertex[1] + s * V, from.vertex[2] + s * V)
          .setNormals(from.vertex[0], from.vertex[1], from.vertex[2])
          .setColors(s, s, s)
          .setMaterial(0);
      faces[index].set(3 * index, 3 * index + 1, 3 * index + 2);
    }
  }
  // Each triangle flat in the texture at its true shape and size; the same
  // place on every layer.
  for (int t = 0; t < T; ++t) {
    const Triangle& from = source.triangles[t];
    Vector p[3];
    for (int k = 0; k < 3; ++k) {
      p[k] = source.vertices[from.vertex[k]];
      p[k].transformCoord(world);
    }
    const Vector edge1 = p[1] - p[0];
    const Vector edge2 = p[2] - p[0];
    const float l1 = edge1.length();
    const float l2 = edge2.length();
    // Two edge lengths and the angle between them fix the flat triangle, its first edge laid along
    // u. Edges of 30 and 15 units at a right angle give (u, v), (u + 1, v) and (u, v + 0.5).
    const float theta = arcCos(edge1.getNormalized().dot(edge2.getNormalized()));
    const float u = shellTextureU(t);
    const float v = shellTextureV(t);
    for (int s = 0; s < S; ++s) {
      const int c = 3 * (s * T + t);
      coords->getCoord(c).set(u, v, 0.0f, 0.0f);
      coords->getCoord(c + 1).set(u + l1 * textureScale, v, 0.0f, 0.0f);
      coords->getCoord(c + 2).set(u + fastCos(theta) * l2 * textureScale, v + fastSin(theta) * l2 * textureScale, 0.0f,
                                  0.0f);
    }
  }
  shell->createMeshDisplay(renderer, false);
  return shell;
}

void Effect31::render(Renderable*, int passFlags) {
  if (!active || !drawsInMainPasses(passFlags)) return;
  scene->update(time);
  scene->render(objectMatrix);
  renderer->setObjectTransform(objectMatrix, 0);
  renderer->setTexture(0, noise.get());
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendSourceAlpha);
  renderer->setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendInverseSourceAlpha);
  // Shells test against the object's depth but write none, so a nearly clear layer can't hide
  // another one behind it.
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::off);
  renderer->setDeferredMode(0);
  // Triangles start anywhere in the picture and may run past its edge, so the coordinates have to
  // wrap.
  renderer->setTextureState(0, TextureStateId::addressU, TextureStateValue::addressWrap);
  renderer->setTextureState(0, TextureStateId::addressV, TextureStateValue::addressWrap);
  for (int i = 0; i < shells.getCount(); ++i) {
    if (!shells[i].isNull()) shells[i]->renderMeshDisplay();
  }
  // Depth writing, blending and deferred mode are set back so that later drawings don't inherit
  // the fur's states.
  renderer->setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  renderer->setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
  renderer->setDeferredMode(1);
}
