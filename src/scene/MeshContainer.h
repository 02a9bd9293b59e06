#pragma once
// MeshContainer: one loaded scene. Mesh nodes with their meshes, lights,
// cameras, timers, interpolators and the routes that tie them together,
// filled by the VRML conversion (the add operations) or the VYN reader, then
// linked once: names become pointers, instances share meshes, equal
// coordinate key sets are shared, bounds, bones and display buffers are made.
#include "foundation/Array.h"
#include "foundation/RefPtr.h"
#include "foundation/String.h"
#include "scene/CoordInterPolator.h"
#include "scene/OneCamera.h"
#include "scene/OneLight.h"
#include "scene/OneMesh.h"
#include "scene/PositionInterPolator.h"
#include "scene/RotationInterPolator.h"
#include "scene/Route.h"
#include "scene/Timer.h"

class Renderer;

class MeshContainer : public Object {
 public:
  // A scene of very many nodes makes long steps a stop signal can end: the
  // loops over its nodes (link, update, bounds, drawing) look at the stop
  // request every nodesPerStopLook passes, the VYN reader every
  // recordsPerStopLook records (a stored array every
  // kStoredElementsPerStopLook elements, foundation/wFile.h).
  static constexpr int nodesPerStopLook = 256;
  static constexpr int recordsPerStopLook = 256;

  explicit MeshContainer(Renderer* owner);
  MeshContainer(Renderer* owner, const String& sceneName);
  MeshContainer(const MeshContainer&) = delete;
  MeshContainer& operator=(const MeshContainer&) = delete;

  // The VYN file.
  void serialize(wFile& file) override;
  void import(wFile& file) override;

  void setName(const String& sceneName) { name = sceneName; }
  String getName() const { return name; }

  int addMesh(const RefPtr<Mesh>& mesh, const String& nodeName, const String& parentName);
  int addOneMesh(const RefPtr<OneMesh>& node, const String& parentName);
  int addLight(const RefPtr<OneLight>& light, const String& parentName);
  int addCamera(const RefPtr<OneCamera>& camera);
  int addTimer(const RefPtr<Timer>& timer);
  int addPositionInterPolator(const RefPtr<PositionInterPolator>& interpolator);
  int addRotationInterPolator(const RefPtr<RotationInterPolator>& interpolator);
  int addCoordInterPolator(const RefPtr<CoordInterPolator>& interpolator);
  int addRoute(const String& fromNode, const String& toNode, const String& fromField, const String& toField);
  int addRoute(const String& fromNode, const String& toNode);
  int addRoute(const RefPtr<Route>& route);

  RefPtr<OneMesh> getOneMesh(int i) { return nodes[i]; }
  RefPtr<Mesh> getMesh(int i) { return nodes[i]->getMesh(); }
  RefPtr<OneLight> getOneLight(int i) { return lights[i]; }
  RefPtr<OneCamera> getOneCamera(int i);
  RefPtr<Timer> getOneTimer(int i) { return timers[i]; }
  RefPtr<Route> getRoute(int i) { return routes[i]; }
  RefPtr<PositionInterPolator> getOnePositionInterPolator(int i) { return positionInterPolators[i]; }
  RefPtr<RotationInterPolator> getOneRotationInterPolator(int i) { return rotationInterPolators[i]; }
  RefPtr<CoordInterPolator> getOneCoordInterPolator(int i) { return coordInterPolators[i]; }
  String getMeshParentName(int i) const { return meshParentNames[i]; }
  String getLightParentName(int i) const { return lightParentNames[i]; }
  int getOneMeshCount() const { return nodes.getCount(); }
  int getOneLightCount() const { return lights.getCount(); }
  int getOneCameraCount() const { return cameras.getCount(); }
  int getTimerCount() const { return timers.getCount(); }
  int getRouteCount() const { return routes.getCount(); }
  int getPositionInterPolatorCount() const { return positionInterPolators.getCount(); }
  int getRotationInterPolatorCount() const { return rotationInterPolators.getCount(); }
  int getCoordInterPolatorCount() const { return coordInterPolators.getCount(); }
  // Whether a node's mesh holds a triangle: the scene draws something.
  bool holdsTriangles();
  MeshBounds& getBounds() { return bounds; }
  bool isMeshEnabled(int i) const { return enabled[i]; }

  RefPtr<Mesh> getMeshByName(const String& nodeName);
  RefPtr<OneMesh> getOneMeshByName(const String& nodeName);
  RefPtr<OneLight> getOneLightByName(const String& lightName);
  RefPtr<OneCamera> getOneCameraByName(const String& cameraName);
  RefPtr<PositionInterPolator> getOnePositionInterPolatorByName(const String& interpolatorName);
  RefPtr<RotationInterPolator> getOneRotationInterPolatorByName(const String& interpolatorName);
  RefPtr<CoordInterPolator> getOneCoordInterPolatorByName(const String& interpolatorName);
  RefPtr<Timer> getOneTimerByName(const String& timerName);

  // False when the scene cannot be linked as it stands (a parent cycle, or
  // a stored file whose tables disagree); the scene is then left unlinked
  // and getDamage says why. Nothing is traced: its loader tells the file.
  bool link();
  // Why the last import or link failed ("record count 9 does not fit the
  // file", "a parent cycle"); empty after a good one.
  const String& getDamage() const { return damage; }
  void connectRoute(const RefPtr<Route>& route);
  void update(double time);
  void render(const Matrix& world);
  void updateLights(const Matrix& world);
  void setLightsOn(bool on);
  void startTimers(double time);
  void stopTimers();
  void setTimersLoop(bool loop);
  void computeBounds(const Matrix& world);
  void setupBones();
  void setMeshEnabled(const String& nodeName, bool on);
  void setShadow(const Vector& light, float extrusion, bool on);
  void disableShadow(bool disable) { shadowsOn = !disable; }
  void prepareShadowInfo();
  void deduplicateCoordKeys();
  void attachCoordKeys();
  bool isLinked() const { return linked; }

 private:
  struct Names;
  Names names();
  static bool isDrawable(OneMesh& node);
  bool tablesAgree() const;
  bool parentsFormATree() const;
  void linkParents(const Names& names);
  void linkLights(const Names& names);
  void linkInstances();
  void createDisplays();
  void connectRoute(const Route& route, const Names& names);
  bool bindTimer(Timer* timer, const String& target, const Names& names);
  bool bindPositionInterPolator(PositionInterPolator* interpolator, const String& target, const String& field,
                                const Names& names);
  bool bindRotationInterPolator(RotationInterPolator* interpolator, const String& target, const String& field,
                                const Names& names);
  bool bindCoordInterPolator(CoordInterPolator* interpolator, const String& target, const String& field,
                             const Names& names);
  bool importLights(wFile& file);

  Array<RefPtr<OneMesh>> nodes;
  Array<RefPtr<OneLight>> lights;
  Array<RefPtr<OneCamera>> cameras;
  Array<RefPtr<PositionInterPolator>> positionInterPolators;
  Array<RefPtr<RotationInterPolator>> rotationInterPolators;
  Array<RefPtr<CoordInterPolator>> coordInterPolators;
  Array<RefPtr<Timer>> timers;
  Array<RefPtr<Route>> routes;
  Array<String> meshParentNames;
  Array<String> lightParentNames;
  Array<bool> enabled;
  Renderer* renderer;
  String name;
  Array<RefPtr<CoordKeys>> coordKeys;
  Array<int> coordKeysIndex;
  MeshBounds bounds;
  bool shadowsOn = false;
  Vector shadowLight{0, 0, 0};
  float shadowExtrusion = 100.0f;
  bool linked = false;
  // The last import met a damaged file: what it holds is not a whole scene.
  bool importDamaged = false;
  String damage;
};
