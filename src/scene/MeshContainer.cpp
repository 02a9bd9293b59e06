/*
 * Holds the nodes, lights, cameras, timers and interpolators of a scene, ties them together by
 * name and then animates and draws them. Elements are added first, with parents and routes given
 * as names; link turns the names into pointers, shares meshes and keys, and prepares bounds, bones
 * and displays. From then on update moves the timers and deforms the meshes, and render sets the
 * lights and draws node by node. Several tables run parallel to the element arrays and share their
 * positions, so they must grow together.
 */
#include "scene/MeshContainer.h"

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/Diagnostics.h"
#include "platform/sys/Signals.h"
#include "rendering/Renderer.h"
#include "scene/OneDirectionalLight.h"
#include "scene/OnePointLight.h"
#include "scene/OneSpotLight.h"
#include "scene/StencilShadow.h"

namespace {

// One check for the whole process: the long loops of all containers step the same object.
StopCheck nodeStopCheck{MeshContainer::nodesPerStopLook};

// A plain scan in which the first element of the name wins. It serves single requests from
// outside; link uses the Names index instead.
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
  // The result tells whether the field suits this type of light. bindPositionInterPolator relies
  // on it to go on to the next light of the same name.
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

// meshParentNames and enabled are indexed by node position, so they get their entry together with
// the node. tablesAgree refuses to link if the counts differ.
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
  // A new interpolator gets a key slot of its own. deduplicateCoordKeys may later point several
  // entries of coordKeysIndex at one slot, so the keys of interpolator i are found through its
  // index, not at position i.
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

// The name is the node's, not the mesh's own. A node that holds no mesh gives a null result
// without an error.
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

// A node without triangles still takes part in parent chains and can be a bone; it is just passed
// over by drawing, bounds and displays.
bool MeshContainer::isDrawable(OneMesh& node) {
  return !node.getMesh().isNull() && node.getMesh()->triangles.getCount() > 0;
}

bool MeshContainer::holdsTriangles() {
  for (int i = 0; i < nodes.getCount(); ++i) {
    if (isDrawable(*nodes[i])) return true;
  }
  return false;
}

// The per-node, per-light and per-interpolator tables must match their
// arrays, and every key slot index must name a filled slot: a stored file
// may say otherwise.
bool MeshContainer::tablesAgree() const {
  if (meshParentNames.getCount() != nodes.getCount() || enabled.getCount() != nodes.getCount()) return false;
  if (lightParentNames.getCount() != lights.getCount()) return false;
  if (coordKeysIndex.getCount() != coordInterPolators.getCount()) return false;
  for (int i = 0; i < coordKeysIndex.getCount(); ++i) {
    // deduplicateCoordKeys and attachCoordKeys use the slot as an index without a test of their
    // own, so a bad one has to be caught here.
    int slot = coordKeysIndex[i];
    if (slot < 0 || slot >= coordKeys.getCount() || coordKeys[slot].isNull()) return false;
  }
  return true;
}

// Every parent chain ends: a walk that meets a node of the walk it is on
// has found a cycle, which would make the matrix chain endless. Each node is
// walked once. A parent outside the scene is followed as far as the scene
// has nodes.
bool MeshContainer::parentsFormATree() const {
  int count = nodes.getCount();
  // Turns a parent pointer back into a position, so the walk can use the state table.
  std::unordered_map<const OneMesh*, int> position;
  for (int i = 0; i < count; ++i) position.emplace(nodes[i].get(), i);
  enum : uint8_t { unseen, onWalk, ends };
  std::vector<uint8_t> state(static_cast<size_t>(count), unseen);
  std::vector<int> walk;
  for (int i = 0; i < count; ++i) {
    walk.clear();
    // With B under A and C under B, the walk from C stops at once at B if B's chain was already
    // followed. With A under B and B under A, the walk marks A, then B, then meets A while it is
    // still onWalk, and the answer is false.
    for (int k = i; k >= 0 && state[static_cast<size_t>(k)] == unseen;) {
      state[static_cast<size_t>(k)] = onWalk;
      walk.push_back(k);
      const OneMesh* parent = nodes[k]->getParent();
      auto found = parent == nullptr ? position.end() : position.find(parent);
      if (parent != nullptr && found == position.end()) {
        // Nodes outside the scene have no state, so their chain is bounded by a step count
        // instead. A cycle among them never reaches null and runs into the limit; with 3 nodes in
        // the scene, a fifth outside ancestor ends the check with false.
        for (int steps = 0; parent != nullptr; ++steps, parent = parent->getParent()) {
          if (steps > count) return false;
        }
      }
      k = found == position.end() ? -1 : found->second;
      if (k >= 0 && state[static_cast<size_t>(k)] == onWalk) return false;
    }
    // Marked only once the walk has ended well: later walks that arrive here stop without
    // following the chain again.
    for (int k : walk) state[static_cast<size_t>(k)] = ends;
  }
  return true;
}

// The positions of the elements of each array by name, in array order: each
// by-name match of a link is one look-up instead of a scan of the array.
struct MeshContainer::Names {
  using Positions = std::unordered_map<std::string, std::vector<int>>;

  static std::string key(const String& name) { return std::string(name.getChars(), static_cast<size_t>(name.length())); }
  template <class T>
  static void add(Positions& positions, Array<RefPtr<T>>& items) {
    // Positions are pushed in rising order, which is what lets first and last read the front and
    // the back of the list. They hold only as long as the arrays and names stay unchanged.
    for (int i = 0; i < items.getCount(); ++i) positions[key(items[i]->getName())].push_back(i);
  }
  // Every position of the name, or none.
  static const std::vector<int>& all(const Positions& positions, const String& name) {
    // Static because a reference to it is returned and must outlive the call.
    static const std::vector<int> none;
    auto found = positions.find(key(name));
    return found == positions.end() ? none : found->second;
  }
  static int first(const Positions& positions, const String& name) {
    const std::vector<int>& at = all(positions, name);
    return at.empty() ? -1 : at.front();
  }
  static int last(const Positions& positions, const String& name) {
    const std::vector<int>& at = all(positions, name);
    return at.empty() ? -1 : at.back();
  }

  Positions nodes, coordNames, lights, cameras, timers, positionInterPolators, rotationInterPolators,
      coordInterPolators;
};

MeshContainer::Names MeshContainer::names() {
  Names n;
  Names::add(n.nodes, nodes);
  // coordNames also gives node positions, but by the name of the node's coordinates, which is what
  // a coordinate interpolator's route aims at.
  for (int i = 0; i < nodes.getCount(); ++i) n.coordNames[Names::key(nodes[i]->getCoordName())].push_back(i);
  Names::add(n.lights, lights);
  Names::add(n.cameras, cameras);
  Names::add(n.timers, timers);
  Names::add(n.positionInterPolators, positionInterPolators);
  Names::add(n.rotationInterPolators, rotationInterPolators);
  Names::add(n.coordInterPolators, coordInterPolators);
  return n;
}

bool MeshContainer::link() {
  // Cleared first, so a link that fails on a scene linked before does not leave it counted as
  // linked.
  linked = false;
  if (importDamaged) return false;
  damage = String();
  // Must come first: the steps below index the tables by element position without further tests.
  if (!tablesAgree()) {
    damage = "scene tables that do not agree";
    return false;
  }
  Names byName = names();
  // Routes are bound before setupBones, which runs update, and before createDisplays, which asks
  // for the coordinate interpolator to choose a dynamic display.
  for (int r = 0; r < routes.getCount(); ++r) connectRoute(*routes[r], byName);
  linkParents(byName);
  if (!parentsFormATree()) {
    damage = "a parent cycle";
    // All parents are dropped, so no later use of a world matrix can run round the cycle.
    for (int i = 0; i < nodes.getCount(); ++i) nodes[i]->setParent(nullptr);
    return false;
  }
  linkLights(byName);
  // Meshes are shared before the bounds and bones are worked out, so that nodes with a source
  // count with the mesh they will show.
  linkInstances();
  deduplicateCoordKeys();
  attachCoordKeys();
  computeBounds(Matrix());
  // Has to precede createDisplays, where a skinned node gets a dynamic display.
  setupBones();
  createDisplays();
  linked = true;
  return true;
}

// The last node of the parent's name is the parent (or none).
void MeshContainer::linkParents(const Names& byName) {
  for (int i = 0; i < nodes.getCount(); ++i) {
    // The last node of a name becomes the parent, whereas a route binds to the first. A name
    // without a match leaves the parent as it was.
    int parent = Names::last(byName.nodes, meshParentNames[i]);
    if (parent >= 0) nodes[i]->setParent(nodes[parent].get());
  }
}

void MeshContainer::linkLights(const Names& byName) {
  for (int i = 0; i < lights.getCount(); ++i) {
    // Set for lights without a parent too, before the name is looked up.
    lights[i]->setRenderer(renderer);
    int parent = Names::last(byName.nodes, lightParentNames[i]);
    if (parent >= 0) lights[i]->setParent(nodes[parent].get());
  }
}

// A node takes the mesh of the last other node whose mesh is named like its
// source, as the nodes stand when it is its turn: nodes before it may have
// taken another mesh already. Kept up to date: per mesh name, the nodes
// holding a mesh of that name.
void MeshContainer::linkInstances() {
  std::unordered_map<std::string, std::set<int>> holders;
  for (int j = 0; j < nodes.getCount(); ++j) {
    nodeStopCheck.step();
    const RefPtr<Mesh>& mesh = nodes[j]->getMesh();
    if (!mesh.isNull()) holders[Names::key(mesh->name)].insert(j);
  }
  for (int i = 0; i < nodes.getCount(); ++i) {
    nodeStopCheck.step();
    auto found = holders.find(Names::key(nodes[i]->getSource()));
    if (found == holders.end()) continue;
    // The set is ordered, so its reverse start is the last holder. If nodes 1 and 4 hold a mesh
    // named like the source, node 2 takes the mesh of 4, while node 4 skips itself and takes that
    // of 1. A node that is the sole holder keeps its mesh.
    auto other = found->second.rbegin();
    if (other != found->second.rend() && *other == i) ++other;
    if (other == found->second.rend()) continue;
    // Fetched before the erase below: after skipping i, the reverse iterator rests on the element
    // of i and is no longer valid once that is erased.
    RefPtr<Mesh> shared = nodes[*other]->getMesh();
    const RefPtr<Mesh>& held = nodes[i]->getMesh();
    // The old entry goes before setMesh, while the node's former mesh still gives its name. If old
    // and new names are equal, the insert below puts the node back.
    if (!held.isNull()) holders[Names::key(held->name)].erase(i);
    nodes[i]->setMesh(shared);
    found->second.insert(i);
  }
}

void MeshContainer::createDisplays() {
  for (int i = 0; i < nodes.getCount(); ++i) {
    nodeStopCheck.step();
    OneMesh& node = *nodes[i];
    // A node with a source is left out, since linkInstances gives it another node's mesh where one
    // matches, and that node builds the display.
    if (!isDrawable(node) || node.hasSource()) continue;
    // Morphing and skinning change the vertices in update, and only a dynamic display can be
    // updated.
    bool dynamic = node.getCoordInterPolator() != nullptr || node.isSkinned();
    node.getMesh()->createMeshDisplay(renderer, dynamic);
  }
}

// Builds the whole name index for a single route. link makes it once and passes it to all its
// routes.
void MeshContainer::connectRoute(const RefPtr<Route>& route) { connectRoute(*route, names()); }

// The first timer, then interpolator, named like the route's source is
// bound; whether a binding takes depends on the target alone, so the later
// elements of that name would bind nothing either.
void MeshContainer::connectRoute(const Route& route, const Names& byName) {
  String from = route.getFromNode();
  String to = route.getToNode();
  String field = route.getToField();
  int timer = Names::first(byName.timers, from);
  // A timer that finds no target does not end the search: an interpolator of the same source name
  // is tried next, in the order position, rotation, coordinates. The first binding that takes ends
  // it.
  if (timer >= 0 && bindTimer(timers[timer].get(), to, byName)) return;
  int position = Names::first(byName.positionInterPolators, from);
  if (position >= 0 && bindPositionInterPolator(positionInterPolators[position].get(), to, field, byName)) return;
  int rotation = Names::first(byName.rotationInterPolators, from);
  if (rotation >= 0 && bindRotationInterPolator(rotationInterPolators[rotation].get(), to, field, byName)) return;
  int coord = Names::first(byName.coordInterPolators, from);
  if (coord >= 0) bindCoordInterPolator(coordInterPolators[coord].get(), to, field, byName);
}

// The route's field plays no part here. If interpolators of different kinds share the target name,
// the position one is taken before rotation and coordinates.
bool MeshContainer::bindTimer(Timer* timer, const String& target, const Names& byName) {
  int i = Names::first(byName.positionInterPolators, target);
  if (i >= 0) {
    positionInterPolators[i]->setTimer(timer);
    return true;
  }
  i = Names::first(byName.rotationInterPolators, target);
  if (i >= 0) {
    rotationInterPolators[i]->setTimer(timer);
    return true;
  }
  i = Names::first(byName.coordInterPolators, target);
  if (i >= 0) {
    coordInterPolators[i]->setTimer(timer);
    return true;
  }
  return false;
}

bool MeshContainer::bindPositionInterPolator(PositionInterPolator* p, const String& target, const String& field,
                                             const Names& byName) {
  // A camera accepts the interpolator whatever the field says, and being asked first it hides a
  // node or light of the same name.
  int camera = Names::first(byName.cameras, target);
  if (camera >= 0) {
    cameras[camera]->setPositionInterPolator(p);
    return true;
  }
  int node = Names::first(byName.nodes, target);
  if (node >= 0 && field == "translation") {
    nodes[node]->setTranslationInterPolator(p);
    return true;
  }
  if (node >= 0 && field == "scale") {
    nodes[node]->setScaleInterPolator(p);
    return true;
  }
  // Reached when no node of that name takes the field. Lights are tried in turn because the type
  // decides: for "translation" a directional light declines and a spot light after it accepts.
  for (int light : Names::all(byName.lights, target)) {
    if (bindLightPosition(*lights[light], p, field)) return true;
  }
  return false;
}

bool MeshContainer::bindRotationInterPolator(RotationInterPolator* r, const String& target, const String& field,
                                             const Names& byName) {
  int camera = Names::first(byName.cameras, target);
  if (camera >= 0) {
    cameras[camera]->setOrientationInterPolator(r);
    return true;
  }
  int node = Names::first(byName.nodes, target);
  if (node >= 0 && field == "rotation") {
    nodes[node]->setRotationInterPolator(r);
    return true;
  }
  if (node >= 0 && field == "scaleOrientation") {
    nodes[node]->setScaleOrientationInterPolator(r);
    return true;
  }
  // From here on only lights are left, and the one field they accept from a rotation is
  // "rotation". A point light has no direction, so the loop passes over it.
  if (field != "rotation") return false;
  for (int light : Names::all(byName.lights, target)) {
    if (lights[light]->getType() == OneLight::kDirectional) {
      static_cast<OneDirectionalLight&>(*lights[light]).setDirectionInterPolator(r);
      return true;
    }
    if (lights[light]->getType() == OneLight::kSpot) {
      static_cast<OneSpotLight&>(*lights[light]).setDirectionInterPolator(r);
      return true;
    }
  }
  return false;
}

bool MeshContainer::bindCoordInterPolator(CoordInterPolator* c, const String& target, const String& field,
                                          const Names& byName) {
  if (field != "point") return false;
  // The target is a coordinate name, not a node name, and only the first node with it is bound.
  int node = Names::first(byName.coordNames, target);
  if (node < 0) return false;
  nodes[node]->setCoordInterPolator(c);
  return true;
}

void MeshContainer::deduplicateCoordKeys() {
  for (int i = 0; i < coordInterPolators.getCount(); ++i) {
    for (int j = 0; j < coordInterPolators.getCount(); ++j) {
      nodeStopCheck.step();
      // With slots 0, 1 and 2, where the keys in 0 and 2 are equal, i = 0 and j = 2 turn the
      // indices into 0, 1, 0 and empty slot 2. Equal slots, which include i == j, are passed over
      // so that a set is not dropped in favour of itself.
      int a = coordKeysIndex[i];
      int b = coordKeysIndex[j];
      if (a == b || coordKeys[a].isNull() || coordKeys[b].isNull()) continue;
      if (!coordKeys[a]->equals(*coordKeys[b])) continue;
      coordKeysIndex[j] = a;
      coordInterPolators[j]->setCoordKeys(coordKeys[a]);
      // The slot is emptied rather than removed, because removing it would shift the slots that
      // other indices name.
      coordKeys[b] = nullptr;
    }
  }
}

void MeshContainer::attachCoordKeys() {
  for (int i = 0; i < coordKeysIndex.getCount(); ++i) coordInterPolators[i]->setCoordKeys(coordKeys[coordKeysIndex[i]]);
}

void MeshContainer::update(double time) {
  // Timers move first, so the interpolators updated below work from the new time.
  for (int i = 0; i < timers.getCount(); ++i) timers[i]->setTime(time);
  for (int i = 0; i < nodes.getCount(); ++i) {
    nodeStopCheck.step();
    OneMesh& node = *nodes[i];
    if (!isDrawable(node)) continue;
    if (node.getCoordInterPolator() != nullptr) {
      node.getCoordInterPolator()->update();
      // The interpolator must be updated before the morph that uses its result, and the morph
      // comes before the skinning of the same mesh.
      node.getMesh()->morph(node.getCoordInterPolator());
    }
    if (node.isSkinned()) node.getMesh()->applySkinning();
  }
}

void MeshContainer::render(const Matrix& world) {
  updateLights(world);
  // Drawing overwrites transform 0 for each node, so the caller's matrix is kept here and put back
  // at the end.
  Matrix saved = renderer->getObjectTransform(0);
  for (int i = 0; i < nodes.getCount(); ++i) {
    nodeStopCheck.step();
    OneMesh& node = *nodes[i];
    // Bones only steer other meshes and are not drawn, even if they have triangles.
    if (!isDrawable(node) || node.isBone()) continue;
    renderer->setObjectTransform(node.getWorldMatrix() * world, 0);
    if (enabled[i]) {
      // A pre-render step that returns false suppresses the drawing, but the post-render step
      // still runs.
      if (node.runPreRender()) node.getMesh()->renderMeshDisplay();
      node.runPostRender();
    }
    // Stands outside the enabled test, so a node switched off, or held back by its pre-render
    // step, is still added as a caster.
    if (shadowsOn && !stencilShadow.isNull()) stencilShadow->addCaster(node.getMesh(), shadowLight, shadowExtrusion);
  }
  renderer->setObjectTransform(saved, 0);
}

void MeshContainer::updateLights(const Matrix& world) {
  // Holds the full transform while the lights are set again and is back to identity on return.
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
  // The box starts inside out, so that node boxes pull both ends in: x ranges 0 to 2 and 5 to 6
  // give lo.x = 0, hi.x = 6 and a centre of 3.
  Vector lo(10000, 10000, 10000), hi(-10000, -10000, -10000);
  for (int i = 0; i < nodes.getCount(); ++i) {
    nodeStopCheck.step();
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
    // The low three bits of k choose between the ends per axis; k = 5 is hi.x, lo.y, hi.z. The
    // farthest corner gives the radius: a box from 0 to 2 on each axis has its centre at 1 and a
    // radius of about 1.73.
    Vector corner((k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z);
    float distance = (corner - centre).length();
    if (distance > radius) radius = distance;
  }
  bounds.centre = centre;
  bounds.radius = radius;
  bounds.min = lo;
  bounds.max = hi;
  // The first pass left mesh bounds in world space, and in a shared mesh those of the last node
  // using it. This pass puts them back into the mesh's own space.
  for (int i = 0; i < nodes.getCount(); ++i) {
    nodeStopCheck.step();
    if (isDrawable(*nodes[i]) && !nodes[i]->hasSource()) nodes[i]->getMesh()->generateBoundingBox(Matrix());
  }
}

void MeshContainer::setupBones() {
  // Puts the scene at time 0 before the skin weights are computed, so they belong to that pose.
  update(0.0);
  Array<OneMesh*> bones;
  for (int i = 0; i < nodes.getCount(); ++i) {
    // Any name containing "bone" in upper or lower case makes a bone, so "LeftBone01" and
    // "backbone" both count.
    if (nodes[i]->getName().toLower().find("bone") < 0) continue;
    nodes[i]->setBone(true);
    bones.add(nodes[i].get());
  }
  // Without bones no node is marked skinned, and displays can stay static.
  if (bones.getCount() == 0) return;
  for (int i = 0; i < nodes.getCount(); ++i) {
    nodeStopCheck.step();
    OneMesh& node = *nodes[i];
    if (node.isBone()) continue;
    node.setSkinned(true);
    if (node.getMesh().isNull()) continue;
    Mesh& mesh = *node.getMesh();
    // Each mesh gets the full bone list as raw pointers, valid only while the nodes live. A mesh
    // shared by several nodes ends up with the last of them as ownerNode.
    mesh.bones = bones;
    mesh.ownerNode = &node;
    mesh.computeSkinWeights();
  }
}

void MeshContainer::setMeshEnabled(const String& nodeName, bool on) {
  for (int i = 0; i < nodes.getCount(); ++i) {
    // Switches all nodes of the name, not just the first. An unknown name changes nothing and
    // raises no error.
    if (nodes[i]->getName() == nodeName) enabled[i] = on;
  }
}

void MeshContainer::setShadow(const Vector& light, float extrusion, bool on) {
  // Only stored here; render reads the values for each caster, and does so only if a stencil
  // shadow is set.
  shadowsOn = on;
  shadowLight = light;
  shadowExtrusion = extrusion;
}

void MeshContainer::prepareShadowInfo() {
  for (int i = 0; i < nodes.getCount(); ++i) {
    nodeStopCheck.step();
    if (isDrawable(*nodes[i])) nodes[i]->getMesh()->prepareShadowData();
  }
}
