/*
 * Hangs line strands on the vertices of an object's meshes and lets them trail behind its motion.
 * Effect36::init makes one StrandSet for each node that has triangles. Effect36::render first
 * updates and draws the scene, so the node matrices are current, and then sets the object matrix,
 * which each StrandSet reads back from the renderer to find its roots.
 */
#include "effects/Effect36.h"

#include "rendering/Renderer.h"
#include "scene/RM_Object.h"

namespace {

// Orange at the root, fading to black towards the tip.
float fadeToTip(int k) { return 1.0f - static_cast<float>(k) / 16.0f; }

int vertexCountOf(const RefPtr<OneMesh>& node) {
  const RefPtr<Mesh>& mesh = node->getMesh();
  return mesh.isNull() ? 0 : mesh->vertices.getCount();
}

}  // namespace

// One strand grows from each vertex. The node must have a mesh, as the body dereferences it;
// Effect36::init skips nodes without one.
StrandSet::StrandSet(Renderer* owner, const RefPtr<OneMesh>& strandNode, int segments)
    : LineStrands(owner, vertexCountOf(strandNode), segments, kFollowFactor, kSegmentLength), node(strandNode) {
  const Matrix world = node->getWorldMatrix();
  const Mesh& mesh = *node->getMesh();
  for (int s = 0; s < strandCount; ++s) {
    Vector root = mesh.vertices[s];
    root.transformCoord(world);
    scatterAround(s, root);
  }
  createBuffers(fadeToTip);
}

void StrandSet::update(const Matrix& ownerTransform) {
  const Matrix placement = node->getWorldMatrix() * ownerTransform;
  const Mesh& mesh = *node->getMesh();
  // strandCount was fixed at construction, so the mesh must keep at least that many vertices.
  for (int s = 0; s < strandCount; ++s) {
    Vector root = mesh.vertices[s];
    root.transformCoord(placement);
    pullBehind(s, root);
  }
}

void StrandSet::render(Renderable*, int passFlags) {
  const Matrix saved = renderer->getObjectTransform(0);
  // The strands move in the normal pass alone, so drawing them again in another pass does not
  // advance them twice.
  if (passFlags == PassFlag::normal) {
    update(saved);
    fillBuffers();
  }
  // The points are in world space already.
  renderer->setObjectTransform(Matrix(), 0);
  if (Effect::drawsInMainPasses(passFlags)) drawLines();
  // The next set reads its owner transform from here and would get the identity without this.
  renderer->setObjectTransform(saved, 0);
}

Effect36::Effect36(Renderer* effectRenderer) : Effect(effectRenderer) {}

void Effect36::init(const String& objectName) {
  time = 0.0;
  scene = rmObject.getObject(objectName);
  strandSets.setCount(0);
  for (int i = 0; i < scene->getOneMeshCount(); ++i) {
    RefPtr<OneMesh> node = scene->getOneMesh(i);
    const RefPtr<Mesh>& mesh = node->getMesh();
    if (mesh.isNull() || mesh->triangles.getCount() == 0) continue;
    strandSets.add(RefPtr<StrandSet>(new StrandSet(renderer, node, kSegments)));
  }
}

void Effect36::render(Renderable* requester, int passFlags) {
  if (!active || !drawsInMainOrGlowPasses(passFlags)) return;
  scene->update(time);
  scene->render(objectMatrix);

  renderer->setObjectTransform(objectMatrix, 0);
  LineStrands::unlitUntextured(renderer);
  BlendedDrawing blended(renderer, LineStrands::kBlendFactors);
  for (int i = 0; i < strandSets.getCount(); ++i) strandSets[i]->render(requester, passFlags);
}
