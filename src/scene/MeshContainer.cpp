#include "scene/MeshContainer.h"

#include "foundation/Diagnostics.h"
#include "rendering/Renderer.h"
#include "scene/OneDirectionalLight.h"
#include "scene/OnePointLight.h"
#include "scene/OneSpotLight.h"
#include "scene/StencilShadow.h"

namespace {

template <class T>
RefPtr<T> findByName(Array<RefPtr<T>>& items, const String& wanted, const char* prefix) {
  for (int i = 0; i < items.getCount(); ++i) {
    if (items[i]->getName() == wanted) return items[i];
  }
  fatalError(String(prefix) + quotedInput(wanted) + " not found");
  return RefPtr<T>(nullptr);
}

// A point or spot light takes a "translation" or "color" route, a
// directional light only "color".
bool bindLightPosition(OneLight& light, PositionInterPolator* p, const String& field) {
  bool translation = field == "translation";
  bool color = field == "color";
  switch (light.getType()) {
    case OneLight::kPoint:
      if (translation) static_cast<OnePointLight&>(light).setLocationInterPolator(p);
      if (color) static_cast<OnePointLight&>(light).setColorInterPolator(p);
      return translation || color;
    case OneLight::kSpot:
      if (translation) static_cast<OneSpotLight&>(light).setLocationInterPolator(p);
      if (color) static_cast<OneSpotLight&>(light).setColorInterPolator(p);
      return translation || color;
    case OneLight::kDirectional:
      if (color) static_cast<OneDirectionalLight&>(light).setColorInterPolator(p);
      return color;
    default:
      return false;
  }
}

template <class T>
int append(Array<RefPtr<T>>& items, const RefPtr<T>& item) {
  return items.add(item);
}

}  // namespace

MeshContainer::MeshContainer(Renderer* owner) : renderer(owner), name("none") {}

MeshContainer::MeshContainer(Renderer* owner, const String& sceneName) : renderer(owner), name(sceneName) {}

int MeshContainer::addMesh(const RefPtr<Mesh>& mesh, const String& nodeName, const String& parentName) {
  return addOneMesh(RefPtr<OneMesh>(new OneMesh(mesh, nodeName)), parentName);
}

int MeshContainer::addOneMesh(const RefPtr<OneMesh>& node, const String& parentName) {
  meshParentNames.add(parentName);
  enabled.add(true);
  return append(nodes, node);
}

int MeshContainer::addLight(const RefPtr<OneLight>& light, const String& parentName) {
  lightParentNames.add(parentName);
  return append(lights, light);
}

int MeshContainer::addCamera(const RefPtr<OneCamera>& camera) { return append(cameras, camera); }
int MeshContainer::addTimer(const RefPtr<Timer>& timer) { return append(timers, timer); }
int MeshContainer::addPositionInterPolator(const RefPtr<PositionInterPolator>& p) { return append(positionInterPolators, p); }
int MeshContainer::addRotationInterPolator(const RefPtr<RotationInterPolator>& r) { return append(rotationInterPolators, r); }

int MeshContainer::addCoordInterPolator(const RefPtr<CoordInterPolator>& interpolator) {
  int slot = coordKeys.add(interpolator->getCoordKeys());
  coordKeysIndex.add(slot);
  return append(coordInterPolators, interpolator);
}

int MeshContainer::addRoute(const String& fromNode, const String& toNode, const String& fromField,
                            const String& toField) {
  return addRoute(RefPtr<Route>(new Route(fromNode, toNode, fromField, toField)));
}

int MeshContainer::addRoute(const String& fromNode, const String& toNode) { return addRoute(fromNode, toNode, "", ""); }

int MeshContainer::addRoute(const RefPtr<Route>& route) { return append(routes, route); }

RefPtr<OneCamera> MeshContainer::getOneCamera(int i) {
  if (i < 0 || i >= cameras.getCount()) return RefPtr<OneCamera>(nullptr);
  return cameras[i];
}

RefPtr<Mesh> MeshContainer::getMeshByName(const String& nodeName) {
  for (int i = 0; i < nodes.getCount(); ++i) {
    if (nodes[i]->getName() == nodeName) return nodes[i]->getMesh();
  }
  fatalError(String("MeshContainer::getMeshByName - mesh:") + quotedInput(nodeName) + " not found");
  return RefPtr<Mesh>(nullptr);
}

RefPtr<OneMesh> MeshContainer::getOneMeshByName(const String& n) {
  return findByName(nodes, n, "MeshContainer::getOneMeshByName - mesh:");
}
RefPtr<OneLight> MeshContainer::getOneLightByName(const String& n) {
  return findByName(lights, n, "MeshContainer::getOneLightByName - light:");
}
RefPtr<OneCamera> MeshContainer::getOneCameraByName(const String& n) {
  return findByName(cameras, n, "MeshContainer::getOneCameraByName - camera:");
}
RefPtr<PositionInterPolator> MeshContainer::getOnePositionInterPolatorByName(const String& n) {
  return findByName(positionInterPolators, n, "MeshContainer::getOnePositionInterPolatorByName - interpolator:");
}
RefPtr<RotationInterPolator> MeshContainer::getOneRotationInterPolatorByName(const String& n) {
  return findByName(rotationInterPolators, n, "MeshContainer::getOneRotationInterPolatorByName - interpolator:");
}
RefPtr<CoordInterPolator> MeshContainer::getOneCoordInterPolatorByName(const String& n) {
  return findByName(coordInterPolators, n, "MeshContainer::getOneCoordInterPolatorByName - interpolator:");
}
RefPtr<Timer> MeshContainer::getOneTimerByName(const String& n) {
  return findByName(timers, n, "MeshContainer::getOneTimerByName - timer:");
}

bool MeshContainer::isDrawable(OneMesh& node) {
  return !node.getMesh().isNull() && node.getMesh()->triangles.getCount() > 0;
}

// The per-node, per-light and per-interpolator tables must match their
// arrays, and every key slot index must name a filled slot: a stored file
// may say otherwise.
bool MeshContainer::tablesAgree() const {
  if (meshParentNames.getCount() != nodes.getCount() || enabled.getCount() != nodes.getCount()) return false;
  if (lightParentNames.getCount() != lights.getCount()) return false;
  if (coordKeysIndex.getCount() != coordInterPolators.getCount()) return false;
  for (int i = 0; i < coordKeysIndex.getCount(); ++i) {
    int slot = coordKeysIndex[i];
    if (slot < 0 || slot >= coordKeys.getCount() || coordKeys[slot].isNull()) return false;
  }
  return true;
}

// Walks every node's parent chain; a chain longer than the node count
// returns to a node it passed, which would make the matrix chain endless.
bool MeshContainer::parentsFormATree() const {
  int count = nodes.getCount();
  for (int i = 0; i < count; ++i) {
    const OneMesh* node = nodes[i].get();
    for (int steps = 0; node != nullptr; ++steps) {
      if (steps > count) return false;
      node = node->getParent();
    }
  }
  return true;
}

bool MeshContainer::link() {
  linked = false;
  if (importDamaged || !tablesAgree()) {
    trace(String("MeshContainer::link - scene tables do not agree, not linked:") + quotedInput(name));
    return false;
  }
  for (int r = 0; r < routes.getCount(); ++r) connectRoute(routes[r]);
  linkParents();
  if (!parentsFormATree()) {
    trace(String("MeshContainer::link - parent cycle, not linked:") + quotedInput(name));
    for (int i = 0; i < nodes.getCount(); ++i) nodes[i]->setParent(nullptr);
    return false;
  }
  linkLights();
  linkInstances();
  deduplicateCoordKeys();
  attachCoordKeys();
  computeBounds(Matrix());
  setupBones();
  createDisplays();
  linked = true;
  return true;
}

void MeshContainer::linkParents() {
  for (int i = 0; i < nodes.getCount(); ++i) {
    for (int j = 0; j < nodes.getCount(); ++j) {
      if (nodes[j]->getName() == meshParentNames[i]) nodes[i]->setParent(nodes[j].get());
    }
  }
}

void MeshContainer::linkLights() {
  for (int i = 0; i < lights.getCount(); ++i) {
    lights[i]->setRenderer(renderer);
    for (int j = 0; j < nodes.getCount(); ++j) {
      if (nodes[j]->getName() == lightParentNames[i]) lights[i]->setParent(nodes[j].get());
    }
  }
}

void MeshContainer::linkInstances() {
  for (int i = 0; i < nodes.getCount(); ++i) {
    const String& source = nodes[i]->getSource();
    for (int j = 0; j < nodes.getCount(); ++j) {
      RefPtr<Mesh>& mesh = nodes[j]->getMesh();
      if (!mesh.isNull() && mesh->getName() == source) nodes[i]->setMesh(mesh);
    }
  }
}

void MeshContainer::createDisplays() {
  for (int i = 0; i < nodes.getCount(); ++i) {
    OneMesh& node = *nodes[i];
    if (!isDrawable(node) || node.hasSource()) continue;
    bool dynamic = node.getCoordInterPolator() != nullptr || node.isSkinned();
    node.getMesh()->createMeshDisplay(renderer, dynamic);
  }
}

void MeshContainer::connectRoute(const RefPtr<Route>& route) {
  String from = route->getFromNode();
  String to = route->getToNode();
  String field = route->getToField();
  for (int i = 0; i < timers.getCount(); ++i) {
    if (timers[i]->getName() == from && bindTimer(timers[i].get(), to)) return;
  }
  for (int i = 0; i < positionInterPolators.getCount(); ++i) {
    if (positionInterPolators[i]->getName() == from &&
        bindPositionInterPolator(positionInterPolators[i].get(), to, field)) {
      return;
    }
  }
  for (int i = 0; i < rotationInterPolators.getCount(); ++i) {
    if (rotationInterPolators[i]->getName() == from &&
        bindRotationInterPolator(rotationInterPolators[i].get(), to, field)) {
      return;
    }
  }
  for (int i = 0; i < coordInterPolators.getCount(); ++i) {
    if (coordInterPolators[i]->getName() == from && bindCoordInterPolator(coordInterPolators[i].get(), to, field)) {
      return;
    }
  }
}

bool MeshContainer::bindTimer(Timer* timer, const String& target) {
  for (int i = 0; i < positionInterPolators.getCount(); ++i) {
    if (positionInterPolators[i]->getName() == target) {
      positionInterPolators[i]->setTimer(timer);
      return true;
    }
  }
  for (int i = 0; i < rotationInterPolators.getCount(); ++i) {
    if (rotationInterPolators[i]->getName() == target) {
      rotationInterPolators[i]->setTimer(timer);
      return true;
    }
  }
  for (int i = 0; i < coordInterPolators.getCount(); ++i) {
    if (coordInterPolators[i]->getName() == target) {
      coordInterPolators[i]->setTimer(timer);
      return true;
    }
  }
  return false;
}

bool MeshContainer::bindPositionInterPolator(PositionInterPolator* p, const String& target, const String& field) {
  for (int i = 0; i < cameras.getCount(); ++i) {
    if (cameras[i]->getName() == target) {
      cameras[i]->setPositionInterPolator(p);
      return true;
    }
  }
  for (int i = 0; i < nodes.getCount(); ++i) {
    if (nodes[i]->getName() != target) continue;
    if (field == "translation") {
      nodes[i]->setTranslationInterPolator(p);
      return true;
    }
    if (field == "scale") {
      nodes[i]->setScaleInterPolator(p);
      return true;
    }
  }
  for (int i = 0; i < lights.getCount(); ++i) {
    if (lights[i]->getName() != target) continue;
    if (bindLightPosition(*lights[i], p, field)) return true;
  }
  return false;
}

bool MeshContainer::bindRotationInterPolator(RotationInterPolator* r, const String& target, const String& field) {
  for (int i = 0; i < cameras.getCount(); ++i) {
    if (cameras[i]->getName() == target) {
      cameras[i]->setOrientationInterPolator(r);
      return true;
    }
  }
  for (int i = 0; i < nodes.getCount(); ++i) {
    if (nodes[i]->getName() != target) continue;
    if (field == "rotation") {
      nodes[i]->setRotationInterPolator(r);
      return true;
    }
    if (field == "scaleOrientation") {
      nodes[i]->setScaleOrientationInterPolator(r);
      return true;
    }
  }
  for (int i = 0; i < lights.getCount(); ++i) {
    if (lights[i]->getName() != target || field != "rotation") continue;
    if (lights[i]->getType() == OneLight::kDirectional) {
      static_cast<OneDirectionalLight&>(*lights[i]).setDirectionInterPolator(r);
      return true;
    }
    if (lights[i]->getType() == OneLight::kSpot) {
      static_cast<OneSpotLight&>(*lights[i]).setDirectionInterPolator(r);
      return true;
    }
  }
  return false;
}

bool MeshContainer::bindCoordInterPolator(CoordInterPolator* c, const String& target, const String& field) {
  if (field != "point") return false;
  for (int i = 0; i < nodes.getCount(); ++i) {
    if (nodes[i]->getCoordName() == target) {
      nodes[i]->setCoordInterPolator(c);
      return true;
    }
  }
  return false;
}

void MeshContainer::deduplicateCoordKeys() {
  for (int i = 0; i < coordInterPolators.getCount(); ++i) {
    for (int j = 0; j < coordInterPolators.getCount(); ++j) {
      int a = coordKeysIndex[i];
      int b = coordKeysIndex[j];
      if (a == b || coordKeys[a].isNull() || coordKeys[b].isNull()) continue;
      if (!coordKeys[a]->equals(*coordKeys[b])) continue;
      coordKeysIndex[j] = a;
      coordInterPolators[j]->setCoordKeys(coordKeys[a]);
      coordKeys[b] = nullptr;
    }
  }
}

void MeshContainer::attachCoordKeys() {
  for (int i = 0; i < coordKeysIndex.getCount(); ++i) coordInterPolators[i]->setCoordKeys(coordKeys[coordKeysIndex[i]]);
}

void MeshContainer::update(double time) {
  for (int i = 0; i < timers.getCount(); ++i) timers[i]->setTime(time);
  for (int i = 0; i < nodes.getCount(); ++i) {
    OneMesh& node = *nodes[i];
    if (!isDrawable(node)) continue;
    if (node.getCoordInterPolator() != nullptr) {
      node.getCoordInterPolator()->update();
      node.getMesh()->morph(node.getCoordInterPolator());
    }
    if (node.isSkinned()) node.getMesh()->applySkinning();
  }
}

void MeshContainer::render(const Matrix& world) {
  updateLights(world);
  Matrix saved = renderer->getObjectTransform(0);
  for (int i = 0; i < nodes.getCount(); ++i) {
    OneMesh& node = *nodes[i];
    if (!isDrawable(node) || node.isBone()) continue;
    renderer->setObjectTransform(node.getWorldMatrix() * world, 0);
    if (enabled[i]) {
      if (node.runPreRender()) node.getMesh()->renderMeshDisplay();
      node.runPostRender();
    }
    if (shadowsOn && !stencilShadow.isNull()) stencilShadow->addCaster(node.getMesh(), shadowLight, shadowExtrusion);
  }
  renderer->setObjectTransform(saved, 0);
}

void MeshContainer::updateLights(const Matrix& world) {
  lightMatrix = world * renderer->getGlobalTransform();
  for (int i = 0; i < lights.getCount(); ++i) lights[i]->setAgain();
  lightMatrix.setIdentity();
}

void MeshContainer::setLightsOn(bool on) {
  for (int i = 0; i < lights.getCount(); ++i) lights[i]->setOn(on);
}

void MeshContainer::startTimers(double time) {
  for (int i = 0; i < timers.getCount(); ++i) timers[i]->start(time);
}

void MeshContainer::stopTimers() {
  for (int i = 0; i < timers.getCount(); ++i) timers[i]->stop();
}

void MeshContainer::setTimersLoop(bool loop) {
  for (int i = 0; i < timers.getCount(); ++i) timers[i]->setLoop(loop);
}

void MeshContainer::computeBounds(const Matrix& world) {
  Vector lo(10000, 10000, 10000), hi(-10000, -10000, -10000);
  for (int i = 0; i < nodes.getCount(); ++i) {
    OneMesh& node = *nodes[i];
    if (!isDrawable(node)) continue;
    Mesh& mesh = *node.getMesh();
    mesh.generateBoundingBox(node.getWorldMatrix() * world);
    const MeshBounds& b = mesh.bounds;
    if (lo.x > b.min.x) lo.x = b.min.x;
    if (lo.y > b.min.y) lo.y = b.min.y;
    if (lo.z > b.min.z) lo.z = b.min.z;
    if (hi.x < b.max.x) hi.x = b.max.x;
    if (hi.y < b.max.y) hi.y = b.max.y;
    if (hi.z < b.max.z) hi.z = b.max.z;
  }
  Vector centre = lo + hi;
  centre.scale(0.5f);
  float radius = 0.0f;
  for (int k = 0; k < 8; ++k) {
    Vector corner((k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z);
    float distance = (corner - centre).length();
    if (distance > radius) radius = distance;
  }
  bounds.centre = centre;
  bounds.radius = radius;
  bounds.min = lo;
  bounds.max = hi;
  for (int i = 0; i < nodes.getCount(); ++i) {
    if (isDrawable(*nodes[i]) && !nodes[i]->hasSource()) nodes[i]->getMesh()->generateBoundingBox(Matrix());
  }
}

void MeshContainer::setupBones() {
  update(0.0);
  Array<OneMesh*> bones;
  for (int i = 0; i < nodes.getCount(); ++i) {
    if (nodes[i]->getName().toLower().find("bone") < 0) continue;
    nodes[i]->setBone(true);
    bones.add(nodes[i].get());
  }
  if (bones.getCount() == 0) return;
  for (int i = 0; i < nodes.getCount(); ++i) {
    OneMesh& node = *nodes[i];
    if (node.isBone()) continue;
    node.setSkinned(true);
    if (node.getMesh().isNull()) continue;
    Mesh& mesh = *node.getMesh();
    mesh.bones = bones;
    mesh.ownerNode = &node;
    mesh.computeSkinWeights();
  }
}

void MeshContainer::setMeshEnabled(const String& nodeName, bool on) {
  for (int i = 0; i < nodes.getCount(); ++i) {
    if (nodes[i]->getName() == nodeName) enabled[i] = on;
  }
}

void MeshContainer::setShadow(const Vector& light, float extrusion, bool on) {
  shadowsOn = on;
  shadowLight = light;
  shadowExtrusion = extrusion;
}

void MeshContainer::prepareShadowInfo() {
  for (int i = 0; i < nodes.getCount(); ++i) {
    if (isDrawable(*nodes[i])) nodes[i]->getMesh()->prepareShadowData();
  }
}
