/*
 * Draws shadows with stencil volumes. addCaster collects casters, and one render call turns their
 * silhouette edges into walls leading away from the light, counts those walls in the stencil
 * buffer and darkens the marked pixels with a quad. With selfShadow all casters share one volume,
 * drawn once at the end; without it each caster has its own, drawn between two stamps of its mesh.
 * The volume is kept in view space, so casters with different transforms fit in one mesh. render
 * empties the caster list, so casters are added anew for each call.
 */
#include "scene/StencilShadow.h"

#include "foundation/Frustum.h"
#include "foundation/SettingsReader.h"
#include "platform/sys/Signals.h"
#include "rendering/RenderStateIds.h"
#include "rendering/Renderer.h"

RefPtr<StencilShadow> stencilShadow;

namespace {

// Bits 29 and 30 of a neighbour word are two marks for an extruded edge; buildVolume alternates
// between them.
constexpr int32_t kMarkEven = 0x20000000;
constexpr int32_t kMarkOdd = 0x40000000;
// Strips bits 27 to 30 and leaves the triangle index. In 0x10000005 the index is 5, and bits 27
// and 28 give edge 2.
constexpr int32_t kNeighbourMask = static_cast<int32_t>(0x87FFFFFFu);

// No colour changes, flat shading, stencil always passing its test.
void stencilOnlyStates(Renderer& r, int reference) {
  r.setRenderState(RenderStateId::zWrite, RenderStateValue::off);
  r.setRenderState(RenderStateId::stencilEnable, RenderStateValue::on);
  r.setRenderState(RenderStateId::shadeMode, RenderStateValue::shadeFlat);
  r.setRenderState(RenderStateId::stencilFunction, RenderStateValue::compareAlways);
  r.setRenderState(RenderStateId::stencilZFail, RenderStateValue::stencilKeep);
  r.setRenderState(RenderStateId::stencilFail, RenderStateValue::stencilKeep);
  r.setRenderState(RenderStateId::stencilReference, reference);
  r.setRenderState(RenderStateId::stencilMask, static_cast<int>(0xFFFFFFFFu));
  r.setRenderState(RenderStateId::stencilWriteMask, static_cast<int>(0xFFFFFFFFu));
  r.setRenderState(RenderStateId::alphaBlend, RenderStateValue::on);
  r.setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendZero);
  r.setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendOne);
  r.setDeferredMode(0);
}

// Sets fixed values instead of restoring saved ones. Blend factors and stencil operations stay as
// last set; both features are merely turned off.
void normalStates(Renderer& r) {
  r.setRenderState(RenderStateId::shadeMode, RenderStateValue::shadeGouraud);
  r.setRenderState(RenderStateId::cullMode, RenderStateValue::cullCounterClockwise);
  r.setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  r.setRenderState(RenderStateId::stencilEnable, RenderStateValue::off);
  r.setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
  r.setDeferredMode(1);
}

void buildQuad(Mesh& quad) {
  quad.setMaterialCount(1);
  quad.setTextureChannelCount(1);
  Vector* v = quad.setVertexCount(4);
  v[0].set(-0.5f, 0.5f, 0);
  v[1].set(0.5f, 0.5f, 0);
  v[2].set(0.5f, -0.5f, 0);
  v[3].set(-0.5f, -0.5f, 0);
  // The shadow's strength: drawDarkeningQuad multiplies the target by this grey, so a value of 200
  // becomes 80.
  quad.setColorCount(1)->set(0.4f, 0.4f, 0.4f, 1.0f);
  Triangle* t = quad.setTriangleCount(2);
  t[0].setVertices(0, 1, 2).setColors(0, 0, 0).setNormals(0, 0, 0).setMaterial(0);
  t[1].setVertices(2, 3, 0).setColors(0, 0, 0).setNormals(0, 0, 0).setMaterial(0);
  TextureCoord* c = quad.getTextureCoordChannel(0)->setCoordCount(4, 2);
  c[0].set(0, 0, 0, 0);
  c[1].set(1, 0, 0, 0);
  c[2].set(1, 1, 0, 0);
  c[3].set(0, 1, 0, 0);
  TextureFace* f = quad.getTextureFaceChannel(0)->setFaceCount(2);
  f[0].set(0, 1, 2);
  f[1].set(2, 3, 0);
}

}  // namespace

// Both switches are read once here; a later change of the settings does not reach this object.
StencilShadow::StencilShadow(Renderer* owner)
    : renderer(owner),
      selfShadow(runSettings().readBool(SettingKey::stencilSelfShadow)),
      directional(runSettings().readBool(SettingKey::stencilDirectional)) {}

void StencilShadow::addCaster(const RefPtr<Mesh>& mesh, const Vector& light, float extrusion) {
  ShadowCaster caster;
  caster.mesh = mesh;
  // Copied now, because the renderer's matrices may have changed by the time render runs. The
  // caster's own transform must therefore be set when addCaster is called.
  caster.world = renderer->getObjectTransform(0);
  caster.camera = renderer->getCameraMatrix();
  caster.light = light;
  caster.extrusion = extrusion;
  casters.add(caster);
}

void StencilShadow::initMeshes() {
  if (volume.isNull()) {
    volume = new Mesh;
    volume->setMaterialCount(1);
    Material& material = volume->getMaterial(0);
    material.twoSided = false;
    material.textureNames.add(String("notexture"));
    quad = new Mesh;
    buildQuad(*quad);
    quad->createMeshDisplay(renderer, false);
  }
  volume->vertices.setCount(0);
  volume->triangles.setCount(0);
}

void StencilShadow::render() {
  shadowTriangleCount = 0;
  initMeshes();
  StopCheck stopCheck(castersPerStopLook);
  for (int i = 0; i < casters.getCount(); ++i) {
    stopCheck.step();
    // buildVolume reads the camera back from the renderer, and stampCaster draws the mesh with
    // both matrices.
    renderer->setObjectTransform(casters[i].world, 0);
    renderer->setCameraMatrix(casters[i].camera);
    buildVolume(casters[i]);
  }
  if (selfShadow) drawVolume();
  if (!volume.isNull() && shadowTriangleCount > 0) drawDarkeningQuad();
  casters.clear();
}

void StencilShadow::drawDarkeningQuad() {
  Renderer& r = *renderer;
  // The camera's own matrix as object transform cancels the view, which fixes the quad relative to
  // the camera.
  r.setObjectTransform(r.getCameraMatrix(), 0);
  Frustum saved = r.getFrustum();
  Frustum screen;
  screen.set(-1, -1, 1, 1, 1, 1000, true);
  screen.setKeepAspect(false);
  r.setFrustum(screen);
  r.setDeferredMode(0);
  r.setTexture(0, nullptr);
  r.setRenderState(RenderStateId::zWrite, RenderStateValue::off);
  r.setRenderState(RenderStateId::zFunction, RenderStateValue::compareAlways);
  r.setRenderState(RenderStateId::stencilEnable, RenderStateValue::on);
  r.setRenderState(RenderStateId::alphaBlend, RenderStateValue::on);
  r.setRenderState(RenderStateId::sourceBlend, RenderStateValue::blendZero);
  r.setRenderState(RenderStateId::destinationBlend, RenderStateValue::blendSourceColor);
  // The test is reference <= stencil, so 129 and above darken. A caster stamped 128 stays just
  // below until a later caster's volume adds one.
  r.setRenderState(RenderStateId::stencilReference, 129);
  r.setRenderState(RenderStateId::stencilFunction, RenderStateValue::compareLessEqual);
  r.setRenderState(RenderStateId::stencilPass, RenderStateValue::stencilKeep);
  r.setRenderState(RenderStateId::stencilFail, RenderStateValue::stencilKeep);
  r.setRenderState(RenderStateId::stencilZFail, RenderStateValue::stencilKeep);
  quad->renderMeshDisplay();
  r.setRenderState(RenderStateId::cullMode, RenderStateValue::cullCounterClockwise);
  r.setRenderState(RenderStateId::zWrite, RenderStateValue::on);
  r.setRenderState(RenderStateId::zFunction, RenderStateValue::compareLessEqual);
  r.setRenderState(RenderStateId::stencilEnable, RenderStateValue::off);
  r.setRenderState(RenderStateId::alphaBlend, RenderStateValue::off);
  r.setDeferredMode(1);
  r.setFrustum(saved);
}

void StencilShadow::buildVolume(ShadowCaster& caster) {
  if (!selfShadow) initMeshes();
  Mesh& mesh = *caster.mesh;
  // The map holds indices for this mesh only; -1 means no pair of volume vertices yet.
  vertexMap.setCount(mesh.vertices.getCount());
  for (int i = 0; i < vertexMap.getCount(); ++i) vertexMap[i] = -1;
  mesh.calculateFaceNormals();
  Matrix view = renderer->getCameraMatrix();
  view.invert();
  Matrix worldView = caster.world * view;
  Matrix inverseWorld = caster.world;
  inverseWorld.invert();
  Vector lightLocal = caster.light;
  lightLocal.transformCoord(inverseWorld);
  mesh.prepareShadowData();
  // For a directional light the position only gives a direction: (0, 10, 0) yields (0, -1, 0).
  Vector awayFromLight = lightLocal.getNormalized();
  awayFromLight.scale(-1.0f);

  int32_t vertexCount = mesh.vertices.getCount();
  for (int t = 0; t < mesh.triangles.getCount(); ++t) {
    Triangle& tri = mesh.triangles[t];
    bool valid = true;
    // Only unlit triangles are extruded below, so marking a bad one as lit keeps its indices away
    // from volumePair.
    for (int32_t v : tri.vertex) valid = valid && v >= 0 && v < vertexCount;
    if (!valid) {
      tri.lightFacing = true;  // a broken triangle casts nothing
      continue;
    }
    Vector d = awayFromLight;
    if (!directional) {
      Vector centroid = mesh.vertices[tri.vertex[0]] + mesh.vertices[tri.vertex[1]] + mesh.vertices[tri.vertex[2]];
      centroid.scale(0.33333334f);
      d = (centroid - lightLocal).getNormalized();
    }
    // With light falling along (0, -1, 0), a normal of (0, 1, 0) gives -1 and faces the light; an
    // edge-on triangle counts as lit too.
    tri.lightFacing = d.dot(tri.faceNormal) <= 0.0f;
  }

  markParity = (markParity + 1) % 2;
  int32_t current = markParity == 0 ? kMarkEven : kMarkOdd;
  int32_t old = markParity == 0 ? kMarkOdd : kMarkEven;
  // A second loop, because the neighbour test needs the facing of triangles that come later in the
  // list.
  int triangleCount = mesh.triangles.getCount();
  for (int t = 0; t < triangleCount; ++t) {
    Triangle& tri = mesh.triangles[t];
    for (int32_t& word : tri.neighbour) {
      if (word >= 0) word &= ~old;
    }
    for (int k = 0; k < 3; ++k) {
      int32_t word = tri.neighbour[k];
      int32_t n = word < 0 ? -1 : (word & kNeighbourMask);
      Triangle* other = n >= 0 && n < 0xFFFF && n < triangleCount ? &mesh.triangles[n] : nullptr;
      // Edges are taken from the unlit side only: an open edge of a lit triangle casts nothing,
      // and an edge between lit and unlit is extruded once.
      bool silhouette = !tri.lightFacing && (other == nullptr || other->lightFacing);
      if (silhouette && other != nullptr) {
        int otherEdge = (word >> 27) & 3;
        if (otherEdge < 3 && other->neighbour[otherEdge] >= 0 && (other->neighbour[otherEdge] & current) != 0) {
          silhouette = false;
        }
      }
      // Only an extruded edge carries the mark: marking every visited edge
      // would make a lit neighbour visited earlier hide a silhouette edge.
      if (silhouette) {
        Extrusion e{worldView, lightLocal, awayFromLight, caster.extrusion};
        // The edge keeps the triangle's winding, which decides the side each wall faces and so its
        // count in drawVolume.
        extrudeEdge(mesh, tri.vertex[k], tri.vertex[(k + 1) % 3], e);
        if (tri.neighbour[k] >= 0) tri.neighbour[k] |= current;
      }
    }
  }
  if (!selfShadow) {
    stampCaster(mesh, 64);
    drawVolume();
    // Overwrites whatever the volume counted on the caster's visible pixels, so its own volume
    // does not darken it.
    stampCaster(mesh, 128);
    initMeshes();
  }
}

void StencilShadow::drawVolume() {
  if (volume.isNull() || volume->vertices.getCount() == 0) return;
  Renderer& r = *renderer;
  Matrix savedCamera = r.getCameraMatrix();
  Matrix savedObject = r.getObjectTransform(0);
  r.setCameraMatrix(Matrix());
  r.setObjectTransform(Matrix(), 0);
  volume->createMeshDisplay(renderer, false);
  stencilOnlyStates(r, 1);
  const struct {
    int cull;
    int pass;
  } sides[] = {{RenderStateValue::cullCounterClockwise, RenderStateValue::stencilIncrement}, {RenderStateValue::cullClockwise, RenderStateValue::stencilDecrement}};
  // Where the depth test passes, front walls add one and back walls take one away. A surface
  // inside the volume lies behind a front wall only and keeps +1; one behind both returns to its
  // old value.
  for (const auto& side : sides) {
    r.setRenderState(RenderStateId::cullMode, side.cull);
    r.setRenderState(RenderStateId::stencilPass, side.pass);
    r.setRenderState(RenderStateId::stencilZFail, RenderStateValue::stencilKeep);
    r.setRenderStateEnabled(RenderStateId::cullMode, false);
    volume->renderMeshDisplay();
    r.setRenderStateEnabled(RenderStateId::cullMode, true);
  }
  normalStates(r);
  // Needed by the second stampCaster, which draws the caster with these matrices.
  r.setCameraMatrix(savedCamera);
  r.setObjectTransform(savedObject, 0);
  shadowTriangleCount += volume->triangles.getCount();
}

void StencilShadow::stampCaster(Mesh& mesh, int value) {
  Renderer& r = *renderer;
  stencilOnlyStates(r, value);
  r.setRenderState(RenderStateId::cullMode, RenderStateValue::cullCounterClockwise);
  r.setRenderState(RenderStateId::stencilPass, RenderStateValue::stencilReplace);
  r.setRenderState(RenderStateId::stencilZFail, RenderStateValue::stencilKeep);
  mesh.renderMeshDisplay();
  normalStates(r);
}

int32_t StencilShadow::volumePair(Mesh& mesh, int32_t meshVertex, const Extrusion& e) {
  // A vertex shared by two silhouette edges is extruded once, so both walls use the same pair.
  if (vertexMap[meshVertex] >= 0) return vertexMap[meshVertex];
  Vector p = mesh.vertices[meshVertex];
  Vector direction = directional ? e.awayFromLight : (p - e.lightLocal).getNormalized();
  direction.scale(e.length);
  Vector near = p;
  Vector far = p + direction;
  near.transformCoord(e.worldView);
  far.transformCoord(e.worldView);
  // The far vertex must directly follow the near one: extrudeEdge finds it at index + 1.
  int32_t i = volume->vertices.add(near);
  volume->vertices.add(far);
  vertexMap[meshVertex] = i;
  return i;
}

// Two triangles make one wall: pairs at 4 and 8 give (4, 8, 9) and (9, 5, 4).
void StencilShadow::extrudeEdge(Mesh& mesh, int32_t a, int32_t b, const Extrusion& e) {
  int32_t pa = volumePair(mesh, a, e);
  int32_t pb = volumePair(mesh, b, e);
  Triangle first, second;
  first.setVertices(pa, pb, pb + 1).setNormals(0, 0, 0).setColors(0, 0, 0).setMaterial(0);
  second.setVertices(pb + 1, pa + 1, pa).setNormals(0, 0, 0).setColors(0, 0, 0).setMaterial(0);
  volume->triangles.add(first);
  volume->triangles.add(second);
}
